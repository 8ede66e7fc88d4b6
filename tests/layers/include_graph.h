// The layer check over a source tree: a file's layer is the first folder of
// its path below the root, ranked by the order of `layers` (the first one the
// lowest). Every source (.h, .cpp) stands in a layer's folder; every quoted
// include names a source of the tree, found as the compiler finds it (beside
// the including file, then from the root); none names a file of a later layer;
// and the graph of the folders, an arrow from each file's folder to the
// folder of each header it includes, has no loop.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace spectro::test {

struct LayerReport {
  std::map<std::string, int> sourcesPerLayer;
  std::vector<std::string> problems;  // one line each, naming the files
};

// Reads every source below `root`.
LayerReport CheckLayers(const std::filesystem::path& root, const std::vector<std::string>& layers);

}  // namespace spectro::test
