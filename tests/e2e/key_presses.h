// The presses of a key that the X server delivers to a window, as a client of
// the test's own sees them: any client may ask for a window's key presses, so
// the test knows that they reached the window without asking the program.
#pragma once

#include <memory>
#include <string>

#include "support/x_server.h"

namespace spectro::test {

class KeyPresses {
 public:
  // Follows `window` (an xdotool window id) for presses of `keyName` (an X
  // key name: "Escape"); throws when the display cannot be opened.
  KeyPresses(const XServer& x, const std::string& window, const std::string& keyName);
  ~KeyPresses();
  KeyPresses(const KeyPresses&) = delete;
  KeyPresses& operator=(const KeyPresses&) = delete;

  // The presses delivered so far.
  int Count();

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
  int count_ = 0;
};

}  // namespace spectro::test
