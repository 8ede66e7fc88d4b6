#include "spectro_tool/file_format.h"
#include "files/file_system.h"

#include <array>
#include <cctype>
#include <string>

namespace spectro::tool {
namespace {

struct FormatNames {
  FileFormat format;
  std::string_view name;
  std::string_view extension;
};

constexpr std::array<FormatNames, 6> kFormats = {{
    {FileFormat::Spc, "spc", ".SPC"},
    {FileFormat::Dat, "dat", ".dat"},
    {FileFormat::Csv, "csv", ".csv"},
    {FileFormat::Spe, "spe", ".spe"},
    {FileFormat::N42, "n42", ".n42"},
    {FileFormat::Live, "live", ".live"},
}};

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    if (static_cast<std::size_t>(kFormats[i].format) != i) return false;
  }
  return true;
}
static_assert(InEnumOrder(), "NamesOf indexes kFormats by the format");

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (std::tolower(ca) != std::tolower(cb)) return false;
  }
  return true;
}

const FormatNames& NamesOf(FileFormat format) { return kFormats[static_cast<std::size_t>(format)]; }

}  // namespace

std::optional<FileFormat> FormatOfPath(const std::filesystem::path& path) {
  const std::string extension = PathText(path.extension());
  for (const FormatNames& names : kFormats) {
    if (SameLetters(extension, names.extension)) return names.format;
  }
  return std::nullopt;
}

std::optional<FileFormat> FormatOfName(std::string_view name) {
  for (const FormatNames& names : kFormats) {
    if (SameLetters(name, names.name) && IsOutputFormat(names.format)) return names.format;
  }
  return std::nullopt;
}

std::string_view ExtensionOf(FileFormat format) { return NamesOf(format).extension; }
std::string_view NameOf(FileFormat format) { return NamesOf(format).name; }

bool IsInputFormat(FileFormat format) {
  return format == FileFormat::Spc || format == FileFormat::Dat || format == FileFormat::Live;
}

bool IsOutputFormat(FileFormat format) { return format != FileFormat::Live; }

}  // namespace spectro::tool
