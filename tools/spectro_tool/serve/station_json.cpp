#include "spectro_tool/serve/station_json.h"

#include "files/file_system.h"
#include "spectro_tool/decimal_text.h"
#include "spectro_tool/export_formats.h"
#include "spectro_tool/plot_layout.h"
#include "spectro_tool/spectrum_figures.h"
#include "spectro_tool/text_escape.h"

namespace spectro::tool::serve {
namespace {

constexpr std::int64_t kMsPerSecond = 1000;

// A JSON object built member by member, in order.
class Object {
 public:
  Object& Raw(std::string_view name, std::string_view value) {
    text_ += text_.size() == 1 ? "" : ",";
    text_ += JsonString(name);
    text_ += ":";
    text_ += value;
    return *this;
  }
  Object& Text(std::string_view name, std::string_view value) {
    return Raw(name, JsonString(value));
  }
  Object& Flag(std::string_view name, bool value) { return Raw(name, value ? "true" : "false"); }
  Object& Number(std::string_view name, std::int64_t value) {
    return Raw(name, std::to_string(value));
  }
  // A time in seconds since 1970, or null for 0 (none).
  Object& Time(std::string_view name, std::int64_t seconds) {
    return Raw(name, seconds == 0 ? "null" : JsonString(XmlDateTime(seconds)));
  }
  std::string Close() { return text_ + "}"; }

 private:
  std::string text_ = "{";
};

std::int64_t WholeSeconds(std::int64_t ms) {
  std::int64_t seconds = ms / kMsPerSecond;
  if (ms % kMsPerSecond < 0) --seconds;
  return seconds;
}

std::string CalibrationJson(const std::optional<EnergyCalibration>& calibration) {
  if (!calibration) return "null";
  std::string terms = "[";
  for (std::size_t i = 0; i < calibration->terms.size(); ++i) {
    if (i > 0) terms += ",";
    terms += ShortestDecimal(calibration->terms[i]);
  }
  terms += "]";
  // The energy axis as `plot` labels it, at channel positions x from 0 to 256.
  std::string ticks = "[";
  for (const EnergyLabel& label : EnergyLabels(*calibration)) {
    if (ticks.size() > 1) ticks += ",";
    ticks += Object()
                 .Text("kev", label.text)
                 .Raw("x", ShortestDecimal(PositionOf(*calibration, label.energy)))
                 .Close();
  }
  return Object()
      .Raw("terms", terms)
      .Text("formula", FormulaText(*calibration))
      .Raw("ticks", ticks + "]")
      .Close();
}

std::string CountsJson(const SpectrumWords& words) {
  std::string counts = "[";
  for (int channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
    if (channel > FIRST_CHANNEL) counts += ",";
    counts += std::to_string(words[static_cast<std::size_t>(channel)]);
  }
  return counts + "]";
}

}  // namespace

std::string_view StateName(const LiveSnapshot& snapshot) {
  if (snapshot.programEnded) return "ended";
  if (snapshot.acquiring) return snapshot.readoutMode ? "readout" : "measurement";
  return snapshot.readoutMode ? "readout-unmonitored" : "idle";
}

std::string StationJson(const Station& station, const StationView& view,
                        const std::optional<EnergyCalibration>& calibration) {
  Object json;
  json.Text("station", station.name);
  if (!view.input || !view.input->live) {
    return json.Flag("available", false).Text("problem", view.problem).Close();
  }
  const LiveSnapshot& live = *view.input->live;
  const SpectrumFigures figures = ComputeFigures(live.words, std::nullopt);
  json.Flag("available", true)
      .Text("file", PathText(PathFromText(station.path).filename()))
      .Text("port", "COM" + std::to_string(live.port))
      .Text("device", SnapshotDevice(live))
      .Text("state", StateName(live))
      .Flag("acquiring", live.acquiring)
      .Flag("readout", live.readoutMode)
      .Flag("program_ended", live.programEnded)
      .Flag("line_error", live.lineError)
      .Flag("count_overflow", live.countOverflow)
      .Number("exposure_s", figures.exposure)
      .Raw("target_s", live.exposureTarget == 0 ? "null" : std::to_string(live.exposureTarget))
      .Time("run_start", live.runStartSeconds)
      .Raw("taken", JsonString(XmlDateTime(WholeSeconds(live.takenMs))))
      .Number("taken_ms", live.takenMs)
      .Raw("program_start", JsonString(XmlDateTime(WholeSeconds(live.programStartMs))))
      .Time("last_line_error", live.lastLineErrorSeconds)
      .Raw("sequence", std::to_string(live.sequence))
      .Number("total_counts", figures.totalCounts)
      .Raw("counts_per_second",
           figures.countsPerSecond ? ShortestDecimal(*figures.countsPerSecond) : "null")
      .Raw("calibration", CalibrationJson(calibration))
      .Raw("counts", CountsJson(live.words));
  return json.Close();
}

std::string StationsJson(const std::vector<Station>& stations,
                         const std::vector<StationView>& views) {
  std::string list = "[";
  for (std::size_t i = 0; i < stations.size(); ++i) {
    if (i > 0) list += ",";
    Object entry;
    entry.Text("name", stations[i].name);
    const bool available = views[i].input && views[i].input->live;
    entry.Flag("available", available);
    if (available) entry.Text("state", StateName(*views[i].input->live));
    list += entry.Close();
  }
  return Object().Raw("stations", list + "]").Close();
}

}  // namespace spectro::tool::serve
