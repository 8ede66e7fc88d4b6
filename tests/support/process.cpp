#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace spectro::test {
namespace {

std::vector<std::string> ChildEnvironment(const SpawnOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const auto& unset : options.unsetEnv)
      drop = drop || name == unset;
    for (const auto& set : options.setEnv)
      drop = drop || name == set.substr(0, set.find('='));
    if (!drop) env.push_back(entry);
  }
  env.insert(env.end(), options.setEnv.begin(), options.setEnv.end());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildProcess Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(options);
  auto argPointers = Pointers(args);
  auto envPointers = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (options.captureOutput) {
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  }
  for (const int fd : options.closedDescriptors)
    posix_spawn_file_actions_addclose(&actions, fd);
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }
  ChildProcess child;
  const int rc = posix_spawn(&child.pid, args[0].c_str(), &actions, nullptr, argPointers.data(),
                             envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (options.captureOutput) {
    close(out[1]);
    close(err[1]);
    child.stdoutFd = out[0];
    child.stderrFd = err[0];
  }
  if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
  return child;
}

std::optional<int> WaitExit(ChildProcess& child, std::chrono::milliseconds timeout) {
  if (child.pid <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) {
      child.pid = -1;
      return DecodeStatus(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Stop(ChildProcess& child) {
  if (child.pid > 0) {
    kill(child.pid, SIGTERM);
    if (!WaitExit(child, std::chrono::seconds(5))) {
      kill(child.pid, SIGKILL);
      WaitExit(child, std::chrono::seconds(5));
    }
  }
  for (int* fd : {&child.stdoutFd, &child.stderrFd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

std::size_t CountLines(std::string_view output, std::string_view line) {
  const std::string text = "\n" + std::string(output);
  const std::string wanted = "\n" + std::string(line) + "\n";
  std::size_t count = 0;
  for (std::size_t at = text.find(wanted); at != std::string::npos;
       at = text.find(wanted, at + wanted.size() - 1)) {
    ++count;
  }
  return count;
}

void ReadAvailable(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    into.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string ReadRest(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return ReadAll(fd);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string RunAndCapture(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  SpawnOptions options;
  options.captureOutput = true;
  ChildProcess child = Spawn(argv, options);
  std::string output;
  std::thread reader([&] { output = ReadAll(child.stdoutFd); });
  auto code = WaitExit(child, timeout);
  if (!code) {
    kill(child.pid, SIGKILL);  // its end of the pipe closes, so the reader ends
    WaitExit(child, std::chrono::seconds(5));
  }
  reader.join();
  close(child.stdoutFd);
  close(child.stderrFd);
  return code == 0 ? output : std::string();
}

}  // namespace spectro::test
