#include "program/file_operations.h"

#include <cstdint>
#include <string_view>

#include "files/spectrum_file_io.h"
#include "program/exposure_clock.h"
#include "screen/layout.h"
#include "screen/line_editor.h"
#include "screen/plot.h"
#include "state/acquisition_state.h"
#include "state/short_string.h"

namespace spectro {
namespace {

constexpr std::int16_t kBaseNameLength = 8;
constexpr std::string_view kSpcExtension = ".SPC";
constexpr std::string_view kDatExtension = ".dat";

using ReadFunction = bool (*)(LoadFile&, SpectrumWords&);
using WriteFunction = bool (*)(std::string_view, const SpectrumWords&);

// The base name as typed, with the extension appended.
ShortString AskFileName(std::string_view extension) {
  EditLine("Enter file name:", fileNameChars, kBaseNameLength, messageLine);
  return messageLine.input + extension;
}

void Load(Panel& button, std::string_view extension, ReadFunction read) {
  PressPanel(button);
  const ShortString name = AskFileName(extension);
  LoadFile file;  // the existence test's open, which the read goes on with
  if (!FileExists(name, file)) {
    ShowError(ShortString("File ") + name + " not found", messageLine);
  } else {
    ShowText(ShortString("Loading ") + name + " ...", messageLine);
    SpectrumWords words{};
    if (read(file, words)) {
      WriteSharedSpectrum(words);
      StartExposureClock();  // a measurement counts on from the loaded exposure
      ShowText(ShortString("File ") + name + " is loaded", messageLine);
    } else {
      ShowError("File read error", messageLine);
    }
  }
  RedrawSpectrum();
  ReleasePanel(button);
}

void Save(Panel& button, std::string_view extension, WriteFunction write) {
  PressPanel(button);
  const ShortString name = AskFileName(extension);
  ShowText(ShortString("Saving ") + name + " ...", messageLine);
  CatchUpExposure();  // with the seconds of a measurement that the prompt held back
  if (write(name, ReadSharedSpectrum())) {
    ShowText(ShortString("File ") + name + " is saved", messageLine);
  } else {
    ShowError("File write error", messageLine);
  }
  ReleasePanel(button);
}

}  // namespace

void LoadSpc() { Load(loadSpcButton, kSpcExtension, ReadSpcFile); }
void SaveSpc() { Save(saveSpcButton, kSpcExtension, WriteSpcFile); }
void LoadDat() { Load(loadDatButton, kDatExtension, ReadDatFile); }
void SaveDat() { Save(saveDatButton, kDatExtension, WriteDatFile); }

}  // namespace spectro
