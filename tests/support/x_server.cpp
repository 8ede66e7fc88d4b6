#include "support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace spectro::test {

XServer::XServer() {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  // -displayfd picks a free display and writes its number to the pipe.
  server_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                   "1280x1024x24", "-nolisten", "tcp", "-noreset"});
  close(pipeFds[1]);
  std::string number;
  pollfd waiting{pipeFds[0], POLLIN, 0};
  while (poll(&waiting, 1, 10000) > 0) {
    char c;
    if (read(pipeFds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(pipeFds[0]);
  if (number.empty()) {
    Stop(server_);
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + number;
}

XServer::~XServer() { Stop(server_); }

void XServer::Kill() {
  if (frozen_ && server_.pid > 0) kill(server_.pid, SIGKILL);
  Stop(server_);
}

void XServer::Freeze() {
  if (server_.pid > 0 && kill(server_.pid, SIGSTOP) == 0) frozen_ = true;
}

std::string XdoTool(const XServer& server, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/env", server.DisplayEnv(), "/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunAndCapture(argv);
}

}  // namespace spectro::test
