// A region of interest: channels `first` to `last`, both included, as the
// program's Sum readout counts them between its two markers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace spectro::tool {

struct Roi {
  int first = 0;
  int last = 0;
};

// "A:B" with 1 <= A <= B <= 256, both in decimal digits only. None, with the
// reason in `error`, for anything else.
std::optional<Roi> ParseRoi(std::string_view text, std::string& error);

}  // namespace spectro::tool
