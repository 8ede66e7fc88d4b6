#include "spectro_tool/export_formats.h"

namespace spectro::tool {

std::optional<std::string> EncodeAs(FileFormat format, const SpectrumWords& words,
                                    const ExportDetails& details, std::string& refusal) {
  switch (format) {
    case FileFormat::Spc: {
      const SpcBytes bytes = EncodeSpc(words);
      return std::string(bytes.begin(), bytes.end());
    }
    case FileFormat::Dat:
      return std::string(EncodeDat(words).view());
    case FileFormat::Csv:
      return EncodeCsv(words, details);
    case FileFormat::Spe:
      return EncodeSpe(words, details);
    case FileFormat::N42: {
      std::optional<std::string> xml = EncodeN42(words, details);
      if (!xml) refusal = N42_ZERO_EXPOSURE_REFUSAL;
      return xml;
    }
    case FileFormat::Live:
      break;  // the program's own, read only
  }
  refusal = "no such format";
  return std::nullopt;
}

}  // namespace spectro::tool
