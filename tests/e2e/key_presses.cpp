#include "e2e/key_presses.h"

#include <X11/Xlib.h>

#include <stdexcept>

namespace spectro::test {

struct KeyPresses::Connection {
  Display* display = nullptr;
  KeyCode key = 0;
};

KeyPresses::KeyPresses(const XServer& x, const std::string& window, const std::string& keyName)
    : connection_(std::make_unique<Connection>()) {
  connection_->display = XOpenDisplay(x.display().c_str());
  if (connection_->display == nullptr) throw std::runtime_error("cannot open " + x.display());
  connection_->key = XKeysymToKeycode(connection_->display, XStringToKeysym(keyName.c_str()));
  XSelectInput(connection_->display, std::stoul(window), KeyPressMask);
  XSync(connection_->display, False);
}

KeyPresses::~KeyPresses() { XCloseDisplay(connection_->display); }

int KeyPresses::Count() {
  while (XPending(connection_->display) > 0) {
    XEvent event;
    XNextEvent(connection_->display, &event);
    if (event.type == KeyPress && event.xkey.keycode == connection_->key) ++count_;
  }
  return count_;
}

}  // namespace spectro::test
