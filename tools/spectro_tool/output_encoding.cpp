#include "spectro_tool/export_formats.h"

namespace spectro::tool {

std::string EncodeAs(FileFormat format, const SpectrumWords& words, const ExportDetails& details) {
  switch (format) {
    case FileFormat::Spc: {
      const SpcBytes bytes = EncodeSpc(words);
      return std::string(bytes.begin(), bytes.end());
    }
    case FileFormat::Dat:
      return std::string(EncodeDat(words).view());
    case FileFormat::Csv:
      return EncodeCsv(words);
    case FileFormat::Spe:
      return EncodeSpe(words, details);
    case FileFormat::N42:
      return EncodeN42(words, details);
  }
  return {};
}

}  // namespace spectro::tool
