// The screen against the state after every step of seeded random sessions of
// the whole program (program/random_operator.h). A failing seed is cut down
// to the shortest sequence of its steps found that still fails, and printed.
//
// SPECTRO_SCREEN_SEEDS=N plays seeds 1 to N (default 60, in blocks of 10),
// SPECTRO_SCREEN_SEED=S seed S alone, SPECTRO_SCREEN_STEPS=N that many steps
// each (default 80), for longer runs by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "program/random_operator.h"

namespace spectro::test {
namespace {

constexpr std::uint32_t kSeeds = 60;
constexpr std::size_t kSeedsPerBlock = 10;
constexpr std::size_t kSteps = 80;
constexpr int kMostReplays = 300;  // for cutting a failing sequence down

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// Leaves out runs of steps, halving their length, as long as the rest still
// fails; a failed replay ends with the step it failed before.
PlayResult Shorten(std::uint32_t seed, PlayResult failed) {
  int replays = 0;
  for (std::size_t chunk = failed.played.size() / 2; chunk >= 1 && replays < kMostReplays;) {
    bool shortened = false;
    for (std::size_t at = 0; at < failed.played.size() && replays < kMostReplays;) {
      std::vector<Step> fewer = failed.played;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(at),
                  fewer.begin() + static_cast<std::ptrdiff_t>(std::min(at + chunk, fewer.size())));
      ++replays;
      PlayResult tried = Replay(seed, fewer);
      if (!tried.disagreement.empty() && tried.played.size() < failed.played.size()) {
        failed = std::move(tried);
        shortened = true;
      } else {
        at += chunk;
      }
    }
    if (!shortened) chunk /= 2;
  }
  return failed;
}

constexpr std::size_t kMostLinesShown = 8;

// The first lines of what disagrees, and how many more there are.
std::string FirstLines(const std::string& text) {
  std::istringstream lines(text);
  std::string shown;
  std::string line;
  std::size_t count = 0;
  while (std::getline(lines, line)) {
    if (++count <= kMostLinesShown) shown += "  " + line + "\n";
  }
  if (count > kMostLinesShown) {
    shown += "  and " + std::to_string(count - kMostLinesShown) + " more\n";
  }
  return shown;
}

std::string Listing(std::uint32_t seed, const PlayResult& result) {
  std::ostringstream text;
  text << "seed " << seed << " (poll step " << PollStepOf(seed)
       << " ms): the screen disagrees with the state at " << result.failedAtMs << " ms:\n"
       << FirstLines(result.disagreement) << "shortest failing sequence found, "
       << result.played.size() << " steps, "
       << (result.lastLook ? "then a last look 2 s after the last:\n"
                           : "the look before the last step's key:\n");
  for (const Step& step : result.played)
    text << "  " << DescribeStep(step) << "\n";
  return text.str();
}

std::vector<std::uint32_t> Seeds() {
  if (const std::uint64_t one = FromEnvironment("SPECTRO_SCREEN_SEED", 0); one != 0) {
    return {static_cast<std::uint32_t>(one)};
  }
  std::vector<std::uint32_t> seeds;
  for (std::uint32_t s = 1; s <= FromEnvironment("SPECTRO_SCREEN_SEEDS", kSeeds); ++s)
    seeds.push_back(s);
  return seeds;
}

// The seeds in blocks, so that CTest can run the blocks side by side.
int BlockCount() {
  return static_cast<int>((Seeds().size() + kSeedsPerBlock - 1) / kSeedsPerBlock);
}

class ScreenStateTest : public ::testing::TestWithParam<int> {};

TEST_P(ScreenStateTest, ScreenShowsTheStateAfterEveryStep) {
  const std::size_t steps = FromEnvironment("SPECTRO_SCREEN_STEPS", kSteps);
  const std::vector<std::uint32_t> seeds = Seeds();
  const auto first = static_cast<std::size_t>(GetParam()) * kSeedsPerBlock;
  for (std::size_t i = first; i < std::min(first + kSeedsPerBlock, seeds.size()); ++i) {
    const PlayResult result = PlayRandom(seeds[i], steps);
    if (result.disagreement.empty()) continue;
    ADD_FAILURE() << Listing(seeds[i], Shorten(seeds[i], result));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ScreenStateTest, ::testing::Range(0, BlockCount()));

}  // namespace
}  // namespace spectro::test
