// The page at "/": one HTML file with its style and script inside
// (serve/page.html), nothing loaded from elsewhere, built into the tool.
#pragma once

#include <string_view>

namespace spectro::tool::serve {

std::string_view ServePage();

}  // namespace spectro::tool::serve
