// The command line of `spectro_tool serve` (after the command's name):
//   spectro_tool serve [--station NAME=PATH | --station [NAME=]PORT]...
//                      [--listen ADDRESS[:PORT]] [--token-file FILE]
//                      [--host-name NAME]... [CALIBRATION]
// --station names a station and its live snapshot file (a .live file), or a
// port (COM1 or COM2, in any letter case) whose program on this machine
// writes the snapshot in its own place (files/live_snapshot.h), named as
// the port unless NAME is given; without --station the server shows COM1
// and COM2. --listen is where the server listens (127.0.0.1:8642 unless
// given; port 0 for any free one). The token, needed to listen beyond
// loopback, comes from --token-file or the environment variable
// SPECTRO_SERVE_TOKEN, never from the command line. --host-name adds a name
// the Host header may carry. CALIBRATION as for convert and plot
// (--calibration A,B[,C] or two or more --peak CHANNEL=KEV): the page's keV
// axis and the downloads. --station, --host-name and --peak may be given
// again; the others once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spectro_tool/energy_calibration.h"

namespace spectro::tool::serve {

inline constexpr unsigned short DEFAULT_PORT = 8642;
inline constexpr std::string_view DEFAULT_LISTEN = "127.0.0.1:8642";
inline constexpr std::string_view TOKEN_VARIABLE = "SPECTRO_SERVE_TOKEN";

struct StationArgument {
  std::string name;
  std::string path;  // empty for a port's own snapshot
  int port = 0;      // 1 or 2 for a port's own snapshot
};

struct ServeOptions {
  std::vector<StationArgument> stations;  // in the order given
  std::optional<std::string> listen;
  std::optional<std::string> tokenFile;
  std::vector<std::string> hostNames;  // in small letters
};

// `args` after "serve". False, with the reason, for a usage error: an unknown
// option, an option without its value or given twice, a station name that
// is no IsStationName or is given twice, a PATH that is no .live file, a
// calibration that is none, or an operand (serve takes none).
bool ParseServeArguments(const std::vector<std::string_view>& args, ServeOptions& options,
                         std::optional<EnergyCalibration>& calibration, std::string& error);

// serve's lines for --help.
std::string ServeUsageText();

}  // namespace spectro::tool::serve
