#include "spectro_tool/serve/metrics_text.h"

#include <functional>
#include <optional>

#include "spectro_tool/decimal_text.h"
#include "spectro_tool/spectrum_figures.h"
#include "spectro_tool/text_escape.h"

namespace spectro::tool::serve {
namespace {

constexpr double kMsPerSecond = 1000;

struct Family {
  std::string_view name;
  std::string_view type;
  std::string_view help;
  // The station's value, none to leave its sample out.
  std::function<std::optional<double>(const LiveSnapshot&, const SpectrumFigures&)> value;
};

double Bit(bool flag) { return flag ? 1 : 0; }

std::optional<double> UnlessZero(std::int64_t seconds) {
  if (seconds == 0) return std::nullopt;
  return static_cast<double>(seconds);
}

const std::vector<Family>& Families() {
  static const std::vector<Family> kFamilies = {
      {"spectro_acquiring", "gauge", "1 while a live measurement or a memory read-out runs.",
       [](const LiveSnapshot& s, const SpectrumFigures&) { return Bit(s.acquiring); }},
      {"spectro_readout", "gauge", "1 while the spectrum is read out of the instrument's memory.",
       [](const LiveSnapshot& s, const SpectrumFigures&) { return Bit(s.readoutMode); }},
      {"spectro_program_ended", "gauge", "1 once the program has ended; its last spectrum stays.",
       [](const LiveSnapshot& s, const SpectrumFigures&) { return Bit(s.programEnded); }},
      {"spectro_exposure_seconds", "gauge", "The exposure of the spectrum.",
       [](const LiveSnapshot&, const SpectrumFigures& f) {
         return static_cast<double>(f.exposure);
       }},
      {"spectro_exposure_target_seconds", "gauge",
       "The exposure at which the measurement ends, 0 for none.",
       [](const LiveSnapshot& s, const SpectrumFigures&) {
         return static_cast<double>(s.exposureTarget);
       }},
      {"spectro_counts_total", "counter",
       "The counts of channels 1 to 256; back to 0 when a run starts.",
       [](const LiveSnapshot&, const SpectrumFigures& f) {
         return static_cast<double>(f.totalCounts);
       }},
      {"spectro_counts_per_second", "gauge", "The counts over the exposure.",
       [](const LiveSnapshot&, const SpectrumFigures& f) { return f.countsPerSecond; }},
      {"spectro_line_error", "gauge",
       "1 when the run has had a receive error (overrun, parity, framing or break).",
       [](const LiveSnapshot& s, const SpectrumFigures&) { return Bit(s.lineError); }},
      {"spectro_count_overflow", "gauge", "1 when a channel of the run has reached 65535.",
       [](const LiveSnapshot& s, const SpectrumFigures&) { return Bit(s.countOverflow); }},
      {"spectro_run_start_timestamp_seconds", "gauge",
       "The start of the last measurement or read-out.",
       [](const LiveSnapshot& s, const SpectrumFigures&) { return UnlessZero(s.runStartSeconds); }},
      {"spectro_last_line_error_timestamp_seconds", "gauge",
       "The last receive error the program saw.",
       [](const LiveSnapshot& s, const SpectrumFigures&) {
         return UnlessZero(s.lastLineErrorSeconds);
       }},
      {"spectro_snapshot_timestamp_seconds", "gauge", "When the program took the snapshot.",
       [](const LiveSnapshot& s, const SpectrumFigures&) {
         return static_cast<double>(s.takenMs) / kMsPerSecond;
       }},
  };
  return kFamilies;
}

void Header(std::string& text, std::string_view name, std::string_view type,
            std::string_view help) {
  text += "# HELP ";
  text += name;
  text += " ";
  text += help;
  text += "\n# TYPE ";
  text += name;
  text += " ";
  text += type;
  text += "\n";
}

std::string StationLabel(const Station& station) {
  return "station=\"" + LabelValue(station.name) + "\"";
}

const LiveSnapshot* Readable(const StationView& view) {
  return view.input && view.input->live ? &*view.input->live : nullptr;
}

}  // namespace

std::string LabelValue(std::string_view text) {
  std::string value;
  for (char c : ValidUtf8(text)) {
    if (c == '\\' || c == '"') {
      value += '\\';
      value += c;
    } else if (c == '\n') {
      value += "\\n";
    } else {
      value += c;
    }
  }
  return value;
}

std::string MetricsText(const std::vector<Station>& stations,
                        const std::vector<StationView>& views) {
  std::string text;
  Header(text, "spectro_snapshot_readable", "gauge",
         "1 when the station's live snapshot could be read, else 0.");
  for (std::size_t i = 0; i < stations.size(); ++i) {
    text += "spectro_snapshot_readable{" + StationLabel(stations[i]) + "} " +
            (Readable(views[i]) ? "1" : "0") + "\n";
  }
  Header(text, "spectro_station_info", "gauge", "The station's serial port and device.");
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const LiveSnapshot* live = Readable(views[i]);
    if (live == nullptr) continue;
    text += "spectro_station_info{" + StationLabel(stations[i]) + ",port=\"COM" +
            std::to_string(live->port) + "\",device=\"" + LabelValue(SnapshotDevice(*live)) +
            "\"} 1\n";
  }
  for (const Family& family : Families()) {
    Header(text, family.name, family.type, family.help);
    for (std::size_t i = 0; i < stations.size(); ++i) {
      const LiveSnapshot* live = Readable(views[i]);
      if (live == nullptr) continue;
      const std::optional<double> value =
          family.value(*live, ComputeFigures(live->words, std::nullopt));
      if (!value) continue;
      text += std::string(family.name) + "{" + StationLabel(stations[i]) + "} " +
              ShortestDecimal(*value) + "\n";
    }
  }
  return text;
}

}  // namespace spectro::tool::serve
