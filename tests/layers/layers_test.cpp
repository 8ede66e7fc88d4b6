// The layers link one way, and the folders show it: a file's layer is the
// folder it stands in (src/<layer>/...), every include names a file of the
// same layer or an earlier one, and the folders include each other in no
// loop. The build's list of which library links which file
// (src/CMakeLists.txt writes it) agrees with the folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "layers/include_graph.h"
#include "support/case_name.h"
#include "support/scratch_directory.h"

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

// The order of src/CMakeLists.txt's SPECTRO_LAYERS, the lowest first.
std::vector<std::string> Layers() {
  std::istringstream names(SPECTRO_LAYERS);
  std::vector<std::string> layers;
  for (std::string name; std::getline(names, name, ',');)
    layers.push_back(name);
  return layers;
}

std::string Lines(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems)
    text += problem + "\n";
  return text;
}

TEST(LayersTest, EveryIncludeOfTheSourcesRunsDownwardAndTheFoldersMakeNoLoop) {
  const std::vector<std::string> layers = Layers();
  ASSERT_EQ(layers.size(), 6u) << SPECTRO_LAYERS;
  const LayerReport report = CheckLayers(SPECTRO_SOURCE_ROOT, layers);
  EXPECT_TRUE(report.problems.empty()) << Lines(report.problems);
  for (const std::string& layer : layers)
    EXPECT_GT(report.sourcesPerLayer.count(layer) ? report.sourcesPerLayer.at(layer) : 0, 2)
        << "hardly a file in " << SPECTRO_SOURCE_ROOT << "/" << layer;
}

TEST(LayersTest, TheBuildLinksEveryFileInTheLayerOfItsFolder) {
  const std::vector<std::string> layers = Layers();
  std::ifstream manifest(SPECTRO_LAYER_MANIFEST);
  std::size_t rank = 0;
  std::string path;
  int files = 0;
  while (manifest >> rank >> path) {
    ++files;
    ASSERT_LT(rank, layers.size()) << path;
    EXPECT_TRUE(fs::is_regular_file(fs::path(SPECTRO_SOURCE_ROOT) / path)) << path;
    EXPECT_EQ(fs::path(path).begin()->generic_string(), layers[rank])
        << path << " is linked into the layer " << layers[rank];
  }
  EXPECT_GT(files, 50) << "the build wrote no layers: " << SPECTRO_LAYER_MANIFEST;
}

// The failing examples: small trees of the same layers, each with one fault
// (or none), and what the check says of it.
struct TreeCase {
  const char* name;
  std::map<std::string, std::string> files;  // path: its text
  std::vector<std::string> found;            // what a problem says, in order
};

// A tree that keeps the rules: includes downward, from a platform folder into
// its layer and into a lower layer's platform folder, beside the file.
const std::map<std::string, std::string> kSound = {
    {"state/state.h", ""},
    {"console/console.h", "#include \"state/state.h\"\n"},
    {"console/win32/text.h", "#include \"console/console.h\"\n"},
    {"files/win32/calls.cpp",
     "#include \"calls.h\"\n#include \"console/win32/text.h\"\n#include <windows.h>\n"},
    {"files/win32/calls.h", "#include \"state/state.h\"\n"},
    {"program/main.cpp", "  #  include \"files/win32/calls.h\"\n#include \"console/console.h\"\n"},
};

std::map<std::string, std::string> SoundWith(const std::map<std::string, std::string>& more) {
  std::map<std::string, std::string> files = kSound;
  for (const auto& [path, text] : more)
    files[path] = text;
  return files;
}

class LayerFaultTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(LayerFaultTest, IsFoundAndNamed) {
  ScratchDirectory tree("layers");
  for (const auto& [path, text] : GetParam().files) {
    fs::create_directories((tree / path).parent_path());
    std::ofstream(tree / path) << text;
  }
  const LayerReport report = CheckLayers(tree.path(), Layers());
  ASSERT_EQ(report.problems.size(), GetParam().found.size()) << Lines(report.problems);
  for (std::size_t i = 0; i < report.problems.size(); ++i)
    EXPECT_NE(report.problems[i].find(GetParam().found[i]), std::string::npos)
        << report.problems[i] << "\nshould say: " << GetParam().found[i];
}

INSTANTIATE_TEST_SUITE_P(
    Trees, LayerFaultTest,
    ::testing::Values(
        TreeCase{"Sound", kSound, {}},
        TreeCase{"UpwardInclude",
                 SoundWith({{"port/serial_port.cpp", "#include \"screen/panel.h\"\n"},
                            {"screen/panel.h", "#include \"port/serial_port.h\"\n"},
                            {"port/serial_port.h", ""}}),
                 {"port/serial_port.cpp (port) includes screen/panel.h (screen), a later layer",
                  "loop: port -> screen (port/serial_port.cpp includes screen/panel.h); "
                  "screen -> port (screen/panel.h includes port/serial_port.h);"}},
        TreeCase{"UpwardFromAPlatformFolder",
                 SoundWith({{"files/posix/calls.cpp", "#include \"program/recovery.h\"\n"},
                            {"program/recovery.h", ""}}),
                 {"files/posix/calls.cpp (files) includes program/recovery.h (program)"}},
        TreeCase{"UpwardBesideTheFile",
                 SoundWith({{"port/tty/device.cpp", "#include \"../../screen/plot.h\"\n"},
                            {"screen/plot.h", ""}}),
                 {"port/tty/device.cpp (port) includes screen/plot.h (screen)"}},
        TreeCase{"LoopInsideALayer",
                 SoundWith({{"console/drawing.h", "#include \"console/window/scaler.h\"\n"},
                            {"console/window/scaler.h", "#include \"console/drawing.h\"\n"}}),
                 {"loop: console -> console/window (console/drawing.h includes "
                  "console/window/scaler.h); console/window -> console"}},
        TreeCase{"IncludeOfNoFile",
                 SoundWith({{"state/state.cpp", "#include \"state/gone.h\"\n"}}),
                 {"state/state.cpp includes \"state/gone.h\", which is no file of"}},
        TreeCase{"FileOfNoLayer",
                 SoundWith({{"core/program.h", "#include \"state/state.h\"\n"}, {"main.cpp", ""}}),
                 {"core/program.h stands in no layer's folder",
                  "main.cpp stands in no layer's folder"}}),
    CaseName());

}  // namespace
}  // namespace spectro::test
