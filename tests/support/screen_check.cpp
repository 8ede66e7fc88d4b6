#include "support/screen_check.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "screen/layout.h"
#include "screen/plot.h"
#include "state/acquisition_state.h"
#include "state/text_format.h"
#include "support/screen_reading.h"

namespace spectro::test {
namespace {

const char* ColourName(Colour colour) {
  switch (colour) {
    case LIGHT_MAGENTA:
      return "light magenta";
    case LIGHT_GREEN:
      return "light green";
    case YELLOW:
      return "yellow";
    case BLUE:
      return "blue";
    default:
      return "another colour";
  }
}

class Findings {
 public:
  void Text(const char* name, const Panel& panel, const ShortString& expected) {
    if (!PanelShows(panel, expected.view())) Add(name, panel, expected.view());
  }
  // The exposure field, with the monitor's label for a counted second or the
  // readouts' own.
  void Exposure(std::uint16_t exposure) {
    if (!ExposureShown(exposure)) {
      Add("exposField", exposField, LabelledNumber("Expos=", exposure, 6).view());
    }
  }
  void Button(std::string_view name, const Panel& button, bool pressed) {
    if (pressed ? ButtonPressed(button) : ButtonReleased(button)) return;
    out_ << name << " is not shown " << (pressed ? "pressed" : "released") << "\n";
  }
  void Line(const std::string& text) { out_ << text << "\n"; }
  std::string Report() const { return out_.str(); }

 private:
  void Add(const char* name, const Panel& panel, std::string_view expected) {
    out_ << name << " does not show \"" << expected << "\" (it last drew \"" << panel.caption.view()
         << "\")\n";
  }
  std::ostringstream out_;
};

void CheckPlot(Findings& findings) {
  for (int c = FIRST_CHANNEL; c <= LAST_CHANNEL; ++c) {
    const bool first = c == marker1;
    const bool second = c == marker2;
    std::ostringstream where;
    where << "channel " << c << ": ";
    if (first || second) {
      const std::optional<Colour> line = MarkerLineShown(c);
      const bool right =
          line && ((first && *line == LIGHT_MAGENTA) || (second && *line == LIGHT_GREEN));
      if (!right) {
        findings.Line(where.str() + "no whole " + (first ? "light magenta" : "light green") +
                      " marker line" + (line ? std::string(" but ") + ColourName(*line) : ""));
      }
      continue;
    }
    if (c < 2) continue;  // channel 1 has no bar
    const unsigned count = spectrum[static_cast<std::size_t>(c)].load();
    const int height =
        static_cast<int>(std::min(count / static_cast<unsigned>(zoom), unsigned{MAX_BAR_HEIGHT}));
    const std::optional<int> shown = BarShown(c);
    if (shown != height) {
      findings.Line(where.str() + "count " + std::to_string(count) + " at zoom " +
                    std::to_string(zoom) + " is a bar of " + std::to_string(height) +
                    ", the screen shows " + (shown ? std::to_string(*shown) : "no bar"));
    }
  }
}

}  // namespace

bool ExposureShown(std::uint16_t exposure) {
  return PanelShows(exposField, LabelledNumber("Expos=", exposure, 6).view()) ||
         PanelShows(exposField, LabelledNumber("Expos:", exposure, 6).view());
}

Prompt PromptOnScreen() {
  if (PromptShown(messageLine, "Enter exposition:")) return Prompt::Exposure;
  if (PromptShown(messageLine, "Enter file name:")) return Prompt::FileName;
  if (PromptShown(messageLine, "0.5 < Sens < 2.5:")) return Prompt::Sensitivity;
  return Prompt::None;
}

std::string ScreenDisagreement(const ScreenContext& context) {
  Findings findings;
  const bool live = acquiring && !readoutMode;
  const bool reading = acquiring && readoutMode;
  const bool unmonitored = readoutMode && !acquiring;
  const bool held = context.prompt != Prompt::None;

  findings.Text("zoomField", zoomField, LabelledNumber("Zoom=", zoom, 4));
  findings.Text("mark1Field", mark1Field, LabelledNumber("Mark1=", marker1, 5));
  findings.Text("mark2Field", mark2Field, LabelledNumber("Mark2=", marker2, 5));
  if (!unmonitored && !(held && reading)) findings.Exposure(spectrum[EXPOSURE_WORD].load());
  if (!unmonitored && !(held && (live || reading))) {
    std::uint32_t sum = 0;
    for (int c = marker1; c <= marker2; ++c)
      sum += spectrum[static_cast<std::size_t>(c)].load();
    findings.Text("count1Field", count1Field,
                  LabelledNumber("Count1=", spectrum[static_cast<std::size_t>(marker1)].load(), 5));
    findings.Text("count2Field", count2Field,
                  LabelledNumber("Count2=", spectrum[static_cast<std::size_t>(marker2)].load(), 5));
    findings.Text("sumField", sumField, LabelledNumber("Sum=", sum, 8));
    CheckPlot(findings);
  }

  findings.Button("mark1Button", mark1Button, marker1Active);
  findings.Button("mark2Button", mark2Button, marker2Active);
  findings.Button("readoutButton", readoutButton, readoutMode);
  if (live || !context.measurementButtonLeftPressed || ButtonReleased(measButton)) {
    findings.Button("measButton", measButton, live);
  }
  findings.Button("sensButton", sensButton, context.prompt == Prompt::Sensitivity);
  for (const Panel* button : {&loadSpcButton, &saveSpcButton, &loadDatButton, &saveDatButton}) {
    findings.Button(button->caption.view(), *button,
                    context.prompt == Prompt::FileName && context.promptButton == button);
  }
  const std::string report = findings.Report();
  if (report.empty()) return report;
  const std::string state = live          ? "a live measurement"
                            : reading     ? "a read-out"
                            : unmonitored ? "a read-out without its monitor"
                                          : "idle";
  static constexpr const char* kPrompts[] = {"no prompt", "the exposure prompt",
                                             "the file name prompt", "the sensitivity prompt"};
  return "in " + state + ", " + kPrompts[static_cast<int>(context.prompt)] + ":\n" + report;
}

}  // namespace spectro::test
