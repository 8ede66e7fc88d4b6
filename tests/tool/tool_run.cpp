#include "tool/tool_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/process.h"

namespace spectro::tool::test {

namespace fs = std::filesystem;

ToolRun RunTool(const std::vector<std::string>& args, const fs::path& directory) {
  std::vector<std::string> argv{std::string(SPECTRO_PROGRAM_DIR) + "/spectro_tool"};
  argv.insert(argv.end(), args.begin(), args.end());
  spectro::test::SpawnOptions options;
  options.captureOutput = true;
  options.workingDirectory = directory.string();
  spectro::test::ChildProcess child = spectro::test::Spawn(argv, options);
  ToolRun run;
  std::thread errReader([&] { run.err = spectro::test::ReadAll(child.stderrFd); });
  run.out = spectro::test::ReadAll(child.stdoutFd);
  errReader.join();
  const std::optional<int> code = spectro::test::WaitExit(child, std::chrono::seconds(20));
  if (!code) ADD_FAILURE() << "spectro_tool did not end";
  run.exitCode = code.value_or(-1);
  spectro::test::Stop(child);
  return run;
}

}  // namespace spectro::tool::test
