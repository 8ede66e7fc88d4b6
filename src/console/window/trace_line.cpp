#include "console/window/trace_line.h"

#include <algorithm>
#include <charconv>

namespace spectro {

TraceLine FormatTraceLine(std::string_view word, std::initializer_list<std::int64_t> numbers) {
  TraceLine line;
  char* const last = line.text.data() + line.text.size() - 1;  // room for the line feed
  const std::size_t wordLength = std::min(word.size(), line.text.size() / 2);
  char* end = std::copy_n(word.data(), wordLength, line.text.data());
  for (const std::int64_t number : numbers) {
    if (last - end < 2) break;
    *end++ = ' ';
    const std::to_chars_result written = std::to_chars(end, last, number);
    if (written.ec != std::errc{}) break;
    end = written.ptr;
  }
  *end++ = '\n';
  line.length = static_cast<std::size_t>(end - line.text.data());
  return line;
}

}  // namespace spectro
