// `spectro_tool serve`: the stations and the token worked out from the
// command line and the environment, then the server (http_server.h) until a
// signal ends it.
#include <cstdlib>
#include <vector>

#include "files/file_calls.h"
#include "files/file_stream.h"
#include "files/file_system.h"
#include "files/live_snapshot.h"
#include "spectro_tool/command_support.h"
#include "spectro_tool/exit_codes.h"
#include "spectro_tool/serve/access.h"
#include "spectro_tool/serve/http_server.h"

namespace spectro::tool {
namespace {

using serve::ServeSite;

constexpr std::size_t kTokenFileMostBytes = 4096;

Outcome DataError(std::string_view message) {
  Outcome outcome;
  outcome.exitCode = EXIT_CODE_DATA_ERROR;
  AddMessage(outcome, message);
  return outcome;
}

// The stations with their files; false, with the reason, when a port's place
// is not known here.
bool Stations(const serve::ServeOptions& options, ServeSite& site, std::string& error) {
  for (const serve::StationArgument& argument : options.stations) {
    serve::Station station{argument.name, argument.path};
    if (argument.port != 0) {
      std::string problem;
      const std::optional<std::filesystem::path> path = LiveSnapshotPath(argument.port, problem);
      if (!path) {
        error = "--station " + argument.name + ": " + problem + ", so the snapshot of COM" +
                std::to_string(argument.port) +
                " has no place; name its file with --station NAME=PATH";
        return false;
      }
      station.path = PathText(*path);
    }
    site.stations.push_back(station);
  }
  return true;
}

// The text of the token file, which must be a regular file.
bool ReadTokenFile(const std::string& path, std::string& text, std::string& error) {
  OpenedFile opened;
  if (OpenRegularFile(PathFromText(path), opened) != OpenResult::kOpened) {
    error = "--token-file " + path + ": cannot be read as a file";
    return false;
  }
  std::vector<char> bytes(kTokenFileMostBytes);
  std::size_t got = 0;
  const bool read = ReadBlock(opened.fd, bytes.data(), bytes.size(), got);
  file_calls::CloseFile(opened.fd);
  if (!read) {
    error = "--token-file " + path + ": cannot be read";
    return false;
  }
  text.assign(bytes.data(), got);
  return true;
}

// The token from --token-file or SPECTRO_SERVE_TOKEN, "" for none; false,
// with the reason, for one that is no token or for both at once.
bool Token(const serve::ServeOptions& options, std::string& token, std::string& error) {
  const char* variable = std::getenv(std::string(serve::TOKEN_VARIABLE).c_str());
  const bool fromVariable = variable != nullptr && variable[0] != '\0';
  if (options.tokenFile && fromVariable) {
    error = "the token comes from --token-file and from " + std::string(serve::TOKEN_VARIABLE) +
            ": give it one way";
    return false;
  }
  std::string text;
  std::string where;
  if (options.tokenFile) {
    if (!ReadTokenFile(*options.tokenFile, text, error)) return false;
    where = "--token-file " + *options.tokenFile;
  } else if (fromVariable) {
    text = variable;
    where = std::string(serve::TOKEN_VARIABLE);
  } else {
    return true;
  }
  std::string problem;
  const std::optional<std::string> parsed = serve::TokenFromText(text, problem);
  if (!parsed) {
    error = where + ": " + problem;
    return false;
  }
  token = *parsed;
  return true;
}

}  // namespace

Outcome RunServe(const CommandLine& line) {
  const serve::ServeOptions& options = line.serve;
  ServeSite site;
  site.calibration = line.calibration;
  std::string error;
  if (!Stations(options, site, error)) return UsageError(error);
  serve::ListenPoint point;
  if (!serve::ParseListenPoint(options.listen.value_or(std::string(serve::DEFAULT_LISTEN)), point,
                               error))
    return UsageError(error);
  if (!Token(options, site.token, error)) return UsageError(error);
  if (!point.loopback && site.token.empty()) {
    return UsageError("listening on " + point.address +
                      ", beyond loopback, needs a token that every request carries: "
                      "--token-file FILE or the variable " +
                      std::string(serve::TOKEN_VARIABLE));
  }
  site.hostNames = options.hostNames;
  if (!point.loopback) {
    const std::string own = serve::MachineHostName();
    if (!own.empty()) site.hostNames.push_back(own);
  }
  if (!serve::RunHttpServer(site, point, error)) return DataError(error);
  return Outcome{};
}

}  // namespace spectro::tool
