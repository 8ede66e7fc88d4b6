// The framebuffer as the bytes of an indexed PNG file with the EGA palette,
// exactly 640 x 350, for the bindings' PrintScreen, which write it to a file of
// their own. Any thread; allocates.
#pragma once

#include <string>

#include "console/framebuffer.h"

namespace spectro {

// False when the encoder fails.
bool EncodeFramebufferPng(const Framebuffer& pixels, std::string& bytes);

}  // namespace spectro
