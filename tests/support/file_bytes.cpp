#include "support/file_bytes.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace spectro::test {

namespace fs = std::filesystem;

namespace {
constexpr unsigned kByteValues = 256;
constexpr std::uint16_t kHandMadeExposure = 600;
constexpr int kHandMadeCountsPerChannel = 100;
}  // namespace

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> DirectoryEntries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string SpcFileBytes(const SpectrumWords& words) {
  std::string bytes;
  for (const std::uint16_t word : words) {
    bytes += static_cast<char>(word % kByteValues);
    bytes += static_cast<char>(word / kByteValues);
  }
  return bytes;
}

std::optional<SpectrumWords> ReadSpcFile(const fs::path& path) {
  const std::string bytes = ReadBytes(path);
  SpectrumWords words{};
  if (bytes.size() != 2 * words.size()) return std::nullopt;
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] =
        static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) +
                                   kByteValues * static_cast<unsigned char>(bytes[2 * i + 1]));
  }
  return words;
}

std::optional<LiveSnapshot> ReadLiveSnapshotFile(const fs::path& path) {
  const std::string bytes = ReadBytes(path);
  LiveSnapshot snapshot;
  std::string problem;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (!DecodeLiveSnapshot({data, bytes.size()}, snapshot, problem)) return std::nullopt;
  return snapshot;
}

std::string DatFileText(const SpectrumWords& words) {
  std::string text;
  for (const std::uint16_t word : words)
    text += std::to_string(word) + "\r\n";
  return text;
}

SpectrumWords FilledSpectrum(std::uint16_t value) {
  SpectrumWords words{};
  words.fill(value);
  return words;
}

fs::path HandMadeFile(std::string_view name) { return fs::path(SPECTRO_TEST_DATA_DIR) / name; }

SpectrumWords HandMadeSpectrum() {
  SpectrumWords words{};
  words[EXPOSURE_WORD] = kHandMadeExposure;
  for (int c = FIRST_CHANNEL; c <= LAST_CHANNEL; ++c)
    words[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(kHandMadeCountsPerChannel * c);
  return words;
}

}  // namespace spectro::test
