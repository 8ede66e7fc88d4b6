#include "vm/host_requests.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/process.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

constexpr auto kAnswerPatience = std::chrono::seconds(60);

// A word as the runner's shlex.split reads it back.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\"'\"'";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

std::string VmShare() {
  const char* share = std::getenv("SPECTRO_VM_SHARE");
  if (share == nullptr || *share == '\0') throw std::runtime_error("not in the virtual machine");
  return share;
}

std::string HostRequest(const std::vector<std::string>& words) {
  static std::atomic<int> serial{0};
  const fs::path folder = fs::path(VmShare()) / "requests";
  const std::string base =
      (folder / (std::to_string(getpid()) + "-" + std::to_string(serial++))).string();
  {
    std::ofstream out(base + ".new");
    for (const auto& word : words)
      out << Quoted(word) << ' ';
  }
  fs::rename(base + ".new", base + ".req");  // the runner sees the request whole
  const fs::path reply = base + ".reply";
  if (!WaitFor([&] { return fs::exists(reply); }, kAnswerPatience)) {
    throw std::runtime_error("no answer from the host to " + words.front());
  }
  std::ifstream in(reply);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(reply);
  const std::string answer = text.str();
  const std::size_t end = answer.find('\n');
  const std::string status = answer.substr(0, end);
  if (status != "ok") throw std::runtime_error("host: " + words.front() + ": " + status);
  return end == std::string::npos ? std::string() : answer.substr(end + 1);
}

std::string Qmp(const std::string& command, const std::string& arguments) {
  return HostRequest(
      {"qmp", "{\"execute\": \"" + command + "\", \"arguments\": " + arguments + "}"});
}

}  // namespace spectro::test
