/*
 * Turns the command line into an Options struct and holds the help text. ParseOptions walks the
 * arguments once, storing each value over the default already in the struct, so a repeated option
 * keeps its last value. Numbers go through two strict parsers that accept a text only as a whole,
 * and the first bad argument ends the walk with a message.
 */
#include "options.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace sim {
namespace {

// Accepts a decimal number up to max and leaves value untouched on failure. A null text, from an
// option at the end of the command line, is refused here, so callers need not test for it.
bool ParseUnsigned(const char* text, std::uint64_t max, std::uint64_t& value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an older error would
  // otherwise look like one.
  errno = 0;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  // The end test refuses trailing text such as "12x". The minus sign needs its own test, because
  // strtoull accepts "-1" and wraps it to the largest value.
  if (errno != 0 || *end != '\0' || parsed > max || text[0] == '-') return false;
  value = parsed;
  return true;
}

bool ParseRate(const char* text, double& value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const double parsed = std::strtod(text, &end);
  // Written as a negated >= so that NaN, which fails every comparison, is refused along with
  // negative numbers; the upper bound also keeps out infinity.
  if (*end != '\0' || !(parsed >= 0.0) || parsed > 1e9) return false;
  value = parsed;
  return true;
}

}  // namespace

// The defaults named in the text (rate 50, seed 1, exposure 600) are written out by hand and must
// be changed together with those in Options.
const char* UsageText() {
  return "usage: instrument_sim [options]\n"
         "Stands in for the spectrometer on a serial line at 1200 baud, 8N1.\n"
         "It opens a pseudo-terminal and prints the path a program is to open as\n"
         "the first line of its output, then one line for each command received.\n"
         "\n"
         "Line:\n"
         "  --link PATH       make PATH a symbolic link to the pseudo-terminal\n"
         "                    (printed in its place; removed at exit)\n"
         "  --device PATH     drive this serial device instead of a pseudo-terminal\n"
         "  --socket PATH     connect to the Unix stream socket PATH (the host side of\n"
         "                    a virtual machine's serial port) instead; it ends when\n"
         "                    the other side closes it\n"
         "Live events (one byte each, value b = channel b + 1):\n"
         "  --rate R          mean events per second, at random times (default 50;\n"
         "                    0 = none)\n"
         "  --seed N          seed of the event times and values (default 1)\n"
         "  --unpaced         send as fast as the line takes bytes, not one byte\n"
         "                    time (1/120 s) apart at least\n"
         "  --hold            send nothing of its own until SIGUSR1\n"
         "  --batches         with --hold and --events N: every SIGUSR1 sends N more\n"
         "                    events, and each batch's count is printed (and written)\n"
         "                    for that batch alone\n"
         "  --events N        stop the live events after N (the count is printed then)\n"
         "Memory read-out (command 0x37):\n"
         "  --spc FILE        the stored spectrum: a 514-byte .SPC file (257\n"
         "                    little-endian words, word 0 the exposure)\n"
         "  --exposure S      exposure word of the generated stored spectrum (600)\n"
         "Faults:\n"
         "  --drop-byte K     leave out byte K (from 0) of every memory transfer\n"
         "  --ffff-word N     send word N of the memory as 0xFFFF\n"
         "  --raw FILE        send the bytes of FILE as they are, before live events\n"
         "Output:\n"
         "  --histogram FILE  write the events sent per channel into FILE at the end,\n"
         "                    one line \"channel count\" for each of the 256 channels\n"
         "  --times FILE      write the CLOCK_MONOTONIC time in nanoseconds at which\n"
         "                    each live event was handed to the line, one a line\n"
         "  --help            this text\n"
         "\n"
         "Commands: 0x37 starts the transfer of the stored spectrum (257 words, high\n"
         "byte first, then 0xFFFF; live events pause meanwhile), and a second 0x37\n"
         "during it stops it; 0xF5 and a value byte set the sensitivity (value / 60).\n"
         "SIGTERM or SIGINT end it, after a count of the events sent per channel.\n";
}

// After a false return the struct may be partly filled, so the caller must not use it.
bool ParseOptions(int argc, char** argv, Options& options, bool& help) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    // Null for the last argument. Options that take a text test for this in their condition and
    // otherwise fall through to the final else; numeric ones leave it to their parser.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    std::uint64_t number = 0;
    bool ok = true;
    bool takesValue = true;
    if (name == "--help") {
      // Returns at once: later arguments are not looked at, and the check on the line options is
      // skipped. A bad option before --help is still reported first.
      help = true;
      return true;
    } else if (name == "--unpaced") {
      options.unpaced = true;
      takesValue = false;
    } else if (name == "--hold") {
      options.hold = true;
      takesValue = false;
    } else if (name == "--batches") {
      options.batches = true;
      takesValue = false;
    } else if (name == "--link" && value != nullptr) {
      // The next argument is taken as it stands, even if it looks like an option: "--link --hold"
      // makes "--hold" the path.
      options.linkPath = value;
    } else if (name == "--device" && value != nullptr) {
      options.devicePath = value;
    } else if (name == "--socket" && value != nullptr) {
      options.socketPath = value;
    } else if (name == "--rate") {
      ok = ParseRate(value, options.rate);
    } else if (name == "--seed") {
      ok = ParseUnsigned(value, UINT64_MAX, options.seed);
    } else if (name == "--events") {
      ok = ParseUnsigned(value, UINT64_MAX, options.events);
    } else if (name == "--spc" && value != nullptr) {
      options.spcFile = value;
    } else if (name == "--exposure") {
      // The limit of 0xFFFE keeps the exposure word from equalling the terminator 0xFFFF.
      ok = ParseUnsigned(value, 0xFFFE, number);
      options.exposure = static_cast<std::uint16_t>(number);
    } else if (name == "--drop-byte") {
      // A transfer is 2 x (257 + 1) = 516 bytes, so its indexes run from 0 to 515 and the
      // terminator's bytes can be dropped too.
      ok = ParseUnsigned(value, 515, number);
      options.dropByte = static_cast<std::size_t>(number);
    } else if (name == "--ffff-word") {
      // Indexes the 257 data words, with 0 the exposure; the terminator is not among them.
      ok = ParseUnsigned(value, 256, number);
      options.ffffWord = static_cast<std::size_t>(number);
    } else if (name == "--raw" && value != nullptr) {
      options.rawFile = value;
    } else if (name == "--histogram" && value != nullptr) {
      options.histogramFile = value;
    } else if (name == "--times" && value != nullptr) {
      options.timesFile = value;
    } else {
      ok = false;
    }
    if (!ok) {
      // The value is shown only for an option that takes one. An unknown name counts as taking
      // one, so the argument after it is printed as well.
      std::fprintf(stderr, "instrument_sim: bad option %s%s%s (see --help)\n", argv[i],
                   takesValue && value != nullptr ? " " : "",
                   takesValue && value != nullptr ? value : "");
      return false;
    }
    // Steps over the value, which would otherwise be read as the next option name.
    if (takesValue) ++i;
  }
  // Each test adds 0 or 1. Checking after the loop makes the order of the options irrelevant; a
  // sum of 0 is allowed and means a pseudo-terminal without a link.
  const int lines =
      !options.linkPath.empty() + !options.devicePath.empty() + !options.socketPath.empty();
  if (lines > 1) {
    std::fprintf(stderr, "instrument_sim: --link, --device and --socket exclude each other\n");
    return false;
  }
  return true;
}

}  // namespace sim
