#include "layers/include_graph.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

namespace spectro::test {
namespace {

namespace fs = std::filesystem;

bool IsSource(const fs::path& path) {
  return path.extension() == ".h" || path.extension() == ".cpp";
}

std::vector<std::string> QuotedIncludes(const fs::path& file) {
  std::ifstream in(file);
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

std::string Folder(const std::string& path) {
  return fs::path(path).parent_path().generic_string();
}

// The first folder of `path`, when it is one of `layers`: its rank there.
std::optional<std::size_t> RankOf(const std::string& path, const std::vector<std::string>& layers) {
  const fs::path relative(path);
  if (std::distance(relative.begin(), relative.end()) < 2) return std::nullopt;
  const auto found = std::find(layers.begin(), layers.end(), relative.begin()->generic_string());
  if (found == layers.end()) return std::nullopt;
  return static_cast<std::size_t>(found - layers.begin());
}

// The graph of the folders, each arrow with the first include that drew it.
using FolderGraph = std::map<std::string, std::map<std::string, std::string>>;

// Depth first from `folder`; each arrow back to a folder still on `path`
// closes a loop, written down with the includes that make it.
void FindLoops(const FolderGraph& graph, const std::string& folder, std::vector<std::string>& path,
               std::set<std::string>& done, std::vector<std::string>& problems) {
  path.push_back(folder);
  const auto arrows = graph.find(folder);
  if (arrows != graph.end()) {
    for (const auto& [next, include] : arrows->second) {
      const auto onPath = std::find(path.begin(), path.end(), next);
      if (onPath != path.end()) {
        std::string loop = "the folders include each other in a loop:";
        for (auto it = onPath; it != path.end(); ++it) {
          const std::string& to = std::next(it) == path.end() ? next : *std::next(it);
          loop += " " + *it + " -> " + to + " (" + graph.at(*it).at(to) + ");";
        }
        problems.push_back(loop);
      } else if (!done.contains(next)) {
        FindLoops(graph, next, path, done, problems);
      }
    }
  }
  path.pop_back();
  done.insert(folder);
}

}  // namespace

LayerReport CheckLayers(const fs::path& root, const std::vector<std::string>& layers) {
  LayerReport report;
  std::set<std::string> sources;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && IsSource(entry.path()))
      sources.insert(fs::relative(entry.path(), root).generic_string());

  FolderGraph graph;
  for (const std::string& file : sources) {
    const std::optional<std::size_t> rank = RankOf(file, layers);
    if (!rank) {
      report.problems.push_back(file + " stands in no layer's folder");
      continue;
    }
    ++report.sourcesPerLayer[layers[*rank]];
    for (const std::string& header : QuotedIncludes(root / file)) {
      // As the compiler looks for it: beside the file, then from the root.
      std::string target = (fs::path(Folder(file)) / header).lexically_normal().generic_string();
      if (!sources.contains(target)) target = fs::path(header).lexically_normal().generic_string();
      if (!sources.contains(target)) {
        report.problems.push_back(file + " includes \"" + header + "\", which is no file of " +
                                  root.generic_string());
        continue;
      }
      const std::optional<std::size_t> targetRank = RankOf(target, layers);
      if (!targetRank) continue;  // reported as a file of no layer
      if (*targetRank > *rank)
        report.problems.push_back(file + " (" + layers[*rank] + ") includes " + target + " (" +
                                  layers[*targetRank] + "), a later layer");
      if (Folder(target) != Folder(file))
        graph[Folder(file)].emplace(Folder(target), file + " includes " + target);
    }
  }

  std::set<std::string> done;
  for (const auto& [folder, arrows] : graph) {
    if (done.contains(folder)) continue;
    std::vector<std::string> path;
    FindLoops(graph, folder, path, done, report.problems);
  }
  return report;
}

}  // namespace spectro::test
