#include "tool/tool_fixture.h"

#include <algorithm>

namespace spectro::tool::test {

SpectrumWords FixtureSpectrum() {
  SpectrumWords words{};
  words[0] = 600;
  words[1] = 5;
  words[3] = 65535;
  words[128] = 1234;
  words[256] = 7;
  return words;
}

std::vector<std::string> Snapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string line = fs::relative(entry.path(), root).string();
    if (entry.is_regular_file()) line += " = " + ReadBytes(entry.path());
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace spectro::tool::test
