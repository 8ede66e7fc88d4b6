// The layers link one way: no source or header of a layer includes a header of
// a later one, and every header of the program belongs to a layer. The layer
// of each file comes from the build (src/CMakeLists.txt writes it down).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace spectro::test {
namespace {

const std::vector<std::string> kLayers = {"state", "console", "files", "port", "screen", "program"};

std::map<std::string, int> ReadManifest() {
  std::map<std::string, int> ranks;
  std::ifstream in(SPECTRO_LAYER_MANIFEST);
  int rank = 0;
  std::string path;
  while (in >> rank >> path)
    ranks[path] = rank;
  return ranks;
}

std::vector<std::string> QuotedIncludes(const std::string& path) {
  std::ifstream in(std::string(SPECTRO_SOURCE_ROOT) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re", std::regex::multiline);
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), include);
       it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

TEST(LayersTest, NoFileIncludesALaterLayer) {
  const std::map<std::string, int> ranks = ReadManifest();
  ASSERT_GT(ranks.size(), 50u) << "the build wrote no layers: " << SPECTRO_LAYER_MANIFEST;
  for (const auto& [path, rank] : ranks) {
    for (const std::string& header : QuotedIncludes(path)) {
      const auto found = ranks.find(header);
      if (found == ranks.end()) {
        ADD_FAILURE() << path << " includes " << header << ", which belongs to no layer";
        continue;
      }
      EXPECT_LE(found->second, rank)
          << path << " (" << kLayers[static_cast<std::size_t>(rank)] << ") includes " << header
          << " (" << kLayers[static_cast<std::size_t>(found->second)] << ")";
    }
  }
}

// The check itself finds an include that runs the wrong way.
TEST(LayersTest, TheManifestPlacesTheMechanismsBelowTheProgram) {
  const std::map<std::string, int> ranks = ReadManifest();
  ASSERT_TRUE(ranks.contains("link/port_io.cpp"));
  ASSERT_TRUE(ranks.contains("core/program.h"));
  EXPECT_LT(ranks.at("link/port_io.cpp"), ranks.at("core/program.h"));
  EXPECT_LT(ranks.at("console/sdl/sdl_input.cpp"), ranks.at("core/program.h"));
  EXPECT_LT(ranks.at("link/tty/tty_device.cpp"), ranks.at("screen/layout.h"));
}

}  // namespace
}  // namespace spectro::test
