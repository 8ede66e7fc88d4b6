// Writes the framebuffer as an indexed PNG with the EGA palette, exactly 640 x 350.
// The file appears under its name only once complete (written beside it, then
// renamed). Returns false, with the file absent, when it cannot be written.
#pragma once

#include <string>

#include "console/framebuffer.h"

namespace spectro {

bool WriteFramebufferPng(const Framebuffer& pixels, const std::string& path);

}  // namespace spectro
