// Fuzz target for the ".dat" read form: any bytes give 257 words, read within
// bounds, whatever pieces the input comes in; and whatever words they are, the
// text written for them reads back as the same words.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "files/dat_reader.h"
#include "files/spectrum_format.h"
#include "support/fuzz_require.h"

namespace {

using namespace spectro;

using spectro::fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const SpectrumWords whole = ReadDat(input);

  // The same input in pieces whose lengths the first byte chooses.
  DatReader reader;
  const std::size_t step = size == 0 ? 1 : std::size_t{data[0]} % 7 + 1;
  for (std::size_t at = 0; at < size; at += step)
    FeedDat(reader, input.substr(at, step));
  Require(reader.taken <= SPECTRUM_WORDS, "at most 257 values taken");
  Require(FinishDat(reader) == whole, "the pieces read as the whole");

  const DatText text = EncodeDat(whole);
  Require(text.size <= DAT_MAX_FILE_BYTES, "the written text fits its buffer");
  Require(ReadDat(text.view()) == whole, "written words read back");
  return 0;
}
