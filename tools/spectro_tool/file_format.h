// The file formats the tool knows, named by their extensions. Letter case does
// not matter when a name is recognised; the tool writes the extensions as the
// program does for its own formats (".SPC", ".dat") and in small letters for
// the others.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace spectro::tool {

enum class FileFormat : std::uint8_t { Spc, Dat, Csv, Spe, N42, Live };

// The format that a file name's extension names; none for any other extension.
std::optional<FileFormat> FormatOfPath(const std::filesystem::path& path);
// The format that `convert --to` names: "spc", "dat", "csv", "spe" or "n42"
// (never the live snapshot, which the tool reads only).
std::optional<FileFormat> FormatOfName(std::string_view name);

std::string_view ExtensionOf(FileFormat format);  // ".SPC", ".dat", ".csv", ".spe", ".n42", ".live"
std::string_view NameOf(FileFormat format);       // "spc", "dat", ...

// .SPC and .dat are read and written; .live, the running program's live
// snapshot (files/live_snapshot.h), is read only; the others are written
// only.
bool IsInputFormat(FileFormat format);
bool IsOutputFormat(FileFormat format);

}  // namespace spectro::tool
