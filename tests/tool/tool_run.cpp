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

void ExpectRefused(const std::vector<std::string>& args, const fs::path& directory, int exitCode,
                   const std::string& message) {
  const std::vector<std::string> before = Snapshot(directory);
  const ToolRun run = RunTool(args, directory);
  EXPECT_EQ(run.exitCode, exitCode) << run.err;
  EXPECT_NE(run.err.find("spectro_tool: " + message), std::string::npos) << run.err;
  EXPECT_EQ(Snapshot(directory), before);
  if (exitCode == 2) {
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("spectro_tool --help"), std::string::npos) << run.err;
  }
}

}  // namespace spectro::tool::test
