// What the tests of spectro_tool share: a scratch directory, small spectra
// and their files written independently of the tool, and the tool run as a
// process.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/spectrum_format.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace spectro::tool::test {

using spectro::test::ScratchDirectory;

// Exposure 600 s; channel 1 holds 5, channel 3 65535, channel 128 1234,
// channel 256 7, every other channel 0.
SpectrumWords FixtureSpectrum();

using spectro::test::DatFileText;
using spectro::test::DirectoryEntries;
using spectro::test::FilledSpectrum;
using spectro::test::ReadBytes;
using spectro::test::SpcFileBytes;
using spectro::test::WriteBytes;

// Every file and directory below `root`, as paths relative to it, with the
// content of each file: what a failed command must leave as it was.
std::vector<std::string> Snapshot(const std::filesystem::path& root);

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs the built spectro_tool with `args` in `directory` and waits for its end.
ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& directory);

// Runs `args` in `directory` as a command the tool must refuse: it ends with
// `exitCode`, says "spectro_tool: " and `message` on stderr, and leaves every
// file below `directory` as it was; after a usage error (2) stdout is empty
// and stderr points at --help.
void ExpectRefused(const std::vector<std::string>& args, const std::filesystem::path& directory,
                   int exitCode, const std::string& message);

}  // namespace spectro::tool::test
