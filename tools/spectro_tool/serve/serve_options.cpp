#include "spectro_tool/serve/serve_options.h"

#include <algorithm>
#include <array>

#include "files/file_system.h"
#include "files/live_snapshot.h"
#include "spectro_tool/command_line.h"
#include "spectro_tool/file_format.h"
#include "spectro_tool/serve/station.h"

namespace spectro::tool::serve {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

// 1 for "COM1", 2 for "com2"; 0 for anything else.
int PortOf(std::string_view text) {
  const std::string lower = Lowered(text);
  if (lower == "com1") return 1;
  if (lower == "com2") return 2;
  return 0;
}

bool ParseStation(std::string_view value, ServeOptions& options, std::string& error) {
  StationArgument station;
  const std::size_t equals = value.find('=');
  const std::string_view what = equals == std::string_view::npos ? value : value.substr(equals + 1);
  station.port = PortOf(what);
  if (equals == std::string_view::npos && station.port == 0) {
    error = "--station '" + std::string(value) + "' is neither NAME=PATH nor a port (COM1, COM2)";
    return false;
  }
  station.name = equals == std::string_view::npos ? "COM" + std::to_string(station.port)
                                                  : std::string(value.substr(0, equals));
  if (station.port == 0) {
    station.path = std::string(what);
    if (FormatOfPath(PathFromText(station.path)) != FileFormat::Live) {
      error = "--station " + station.name + ": " + station.path +
              " is no live snapshot; its name ends in " + std::string(LIVE_SNAPSHOT_EXTENSION);
      return false;
    }
  }
  if (!IsStationName(station.name)) {
    error = "--station: '" + station.name + "' is no station name: 1 to " +
            std::to_string(STATION_NAME_MOST_CHARS) +
            " letters, digits, '_', '-' and '.', not starting with '.'";
    return false;
  }
  for (const StationArgument& other : options.stations) {
    if (other.name == station.name) {
      error = "--station " + station.name + " is given twice";
      return false;
    }
  }
  options.stations.push_back(station);
  return true;
}

bool ParseOption(std::string_view name, std::string_view value, ServeOptions& options,
                 std::optional<EnergyCalibration>& calibration, std::vector<CalibrationPeak>& peaks,
                 std::string& error) {
  const auto once = [&](auto& field) {
    if (field) {
      error = std::string(name) + " is given twice";
      return false;
    }
    field = std::string(value);
    return true;
  };
  if (name == "--station") return ParseStation(value, options, error);
  if (name == "--listen") return once(options.listen);
  if (name == "--token-file") return once(options.tokenFile);
  if (name == "--host-name") {
    options.hostNames.push_back(Lowered(value));
    return true;
  }
  if (name == "--calibration") {
    if (calibration) {
      error = "--calibration is given twice";
      return false;
    }
    calibration = ParseCoefficients(value, error);
    return calibration.has_value();
  }
  const std::optional<CalibrationPeak> peak = ParsePeak(value, error);
  if (peak) peaks.push_back(*peak);
  return peak.has_value();
}

bool TakesValue(std::string_view name) {
  constexpr std::array<std::string_view, 6> kNames = {
      "--station", "--listen", "--token-file", "--host-name", "--calibration", "--peak"};
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

}  // namespace

bool ParseServeArguments(const std::vector<std::string_view>& args, ServeOptions& options,
                         std::optional<EnergyCalibration>& calibration, std::string& error) {
  options = ServeOptions{};
  calibration.reset();
  std::vector<CalibrationPeak> peaks;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    if (name == "--token") {
      error =
          "a token is never given on the command line, where others can read it: use "
          "--token-file FILE or the variable " +
          std::string(TOKEN_VARIABLE);
      return false;
    }
    if (!arg.starts_with("--")) {
      error = "serve takes no operand ('" + std::string(arg) + "'): name stations with --station";
      return false;
    }
    if (!TakesValue(name)) {
      error = "serve has no option " + std::string(name);
      return false;
    }
    std::string_view value;
    if (!TakeOptionValue(args, i, value, error)) return false;
    if (!ParseOption(name, value, options, calibration, peaks, error)) return false;
  }
  if (options.stations.empty()) {
    options.stations = {{"COM1", "", 1}, {"COM2", "", 2}};
  }
  return SettleCalibration(peaks, calibration, error);
}

std::string ServeUsageText() {
  return "  serve               a live view of running programs: a page, JSON, events,\n"
         "                      downloads and Prometheus metrics over HTTP (read only)\n"
         "    --station NAME=PATH  a station and its live snapshot (a .live file)\n"
         "    --station [NAME=]PORT  the snapshot of COM1's or COM2's program here;\n"
         "                      without --station, COM1 and COM2\n"
         "    --listen ADDRESS[:PORT]  where to listen (127.0.0.1:8642; port 0: any)\n"
         "    --token-file FILE the token every request must carry (or the variable\n"
         "                      SPECTRO_SERVE_TOKEN); needed beyond loopback\n"
         "    --host-name NAME  a name of this machine that the Host header may carry\n";
}

}  // namespace spectro::tool::serve
