// A private X server (Xvfb) for tests and benchmarks of the real window: it
// listens on a local socket only and is stopped when the object goes.
#pragma once

#include <string>

#include "support/process.h"

namespace spectro::test {

class XServer {
 public:
  XServer();  // starts Xvfb on a free display; throws when it cannot
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }  // e.g. ":57"
  // "DISPLAY=:57", for SpawnOptions::setEnv.
  std::string DisplayEnv() const { return "DISPLAY=" + display_; }
  // Ends the server now, as a crash or the end of a session would: every
  // client's connection breaks.
  void Kill();
  // Stops the server's process, as a server that hangs: it answers nobody, and
  // a client's call that waits for its reply waits on. Kill then ends it
  // outright (SIGKILL), as one ends a hung server.
  void Freeze();

 private:
  ChildProcess server_;
  std::string display_;
  bool frozen_ = false;
};

// Runs xdotool with the given arguments on that display; its output, "" on failure.
std::string XdoTool(const XServer& server, const std::vector<std::string>& args);

}  // namespace spectro::test
