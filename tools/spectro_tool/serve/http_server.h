// The HTTP/1.1 server of `spectro_tool serve`, on Boost.Beast and Boost.Asio
// (header-only), the only part of the tool that includes them. One thread
// does everything: it accepts, reads each request's header, answers it
// through routes.h, keeps the event streams, and reads the stations'
// snapshots again every SNAPSHOT_POLL_MS, pushing each change to the streams
// of its station.
//
// Bounded, so that a slow or hostile client holds neither the server nor the
// machine: at most MOST_CONNECTIONS connections, of which MOST_EVENT_STREAMS
// event streams (a connection beyond them is answered 503 and closed, and
// beyond MOST_REFUSALS more it is closed at once); a request header of at most
// HEADER_MOST_BYTES (431 beyond it) and no body (a request with one is
// answered 413); REQUEST_SECONDS for a request, from the wait for its first
// byte to the last byte of the answer (a client that takes longer is
// disconnected, also one that keeps a connection idle); an event stream whose
// client takes no event for EVENT_WRITE_SECONDS, or lets more than
// EVENT_BACKLOG of them pile up, is closed.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "spectro_tool/serve/routes.h"

namespace spectro::tool::serve {

inline constexpr std::size_t MOST_CONNECTIONS = 64;
inline constexpr std::size_t MOST_EVENT_STREAMS = 32;
inline constexpr std::size_t MOST_REFUSALS = 16;
inline constexpr std::size_t HEADER_MOST_BYTES = 8192;
inline constexpr std::chrono::seconds REQUEST_SECONDS{10};
inline constexpr std::chrono::seconds EVENT_WRITE_SECONDS{10};
inline constexpr std::chrono::seconds EVENT_KEEP_ALIVE_SECONDS{15};
inline constexpr std::size_t EVENT_BACKLOG = 8;
inline constexpr std::chrono::milliseconds SNAPSHOT_POLL_MS{200};

struct ListenPoint {
  std::string address;  // an IP address: "127.0.0.1", "::1", "0.0.0.0"
  unsigned short port = 0;
  bool loopback = true;  // 127.0.0.0/8 or ::1
};

// --listen's ADDRESS[:PORT]: an IPv4 address, or an IPv6 one in brackets when
// a port follows ("[::1]:8642"). False, with the reason, for anything else
// (host names included: the address is the one the socket takes).
bool ParseListenPoint(std::string_view text, ListenPoint& point, std::string& error);

// This machine's name in small letters, "" when it has none.
std::string MachineHostName();

// Serves `site` on `point` until SIGINT or SIGTERM, then returns true. Once
// it listens it writes "spectro_tool serve: http://ADDRESS:PORT/ ..." to
// stdout. False, with the reason, when it cannot listen.
bool RunHttpServer(ServeSite& site, const ListenPoint& point, std::string& error);

}  // namespace spectro::tool::serve
