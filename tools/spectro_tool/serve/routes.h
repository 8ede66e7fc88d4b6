// What the server answers, request by request, apart from any socket: every
// request passes the checks of access.h, then finds its route. Only GET and
// HEAD are answered (405 otherwise); nothing a route does writes a file or
// reaches the instrument. Pure functions of the site as it was last read.
//
//   /                                    the page (text/html), self-contained
//   /api/stations                        the stations (station_json.h)
//   /api/stations/NAME                   the station's snapshot as JSON, with an
//                                        ETag; 304 for a matching If-None-Match
//   /api/stations/NAME/events            Server-Sent Events: each new snapshot as
//                                        "id: TAG" and "data: JSON"; a client that
//                                        comes back with the Last-Event-ID of the
//                                        snapshot still current gets nothing again
//   /api/stations/NAME/spectrum.n42      the snapshot as `spectro_tool convert`
//   /api/stations/NAME/spectrum.csv      writes it, byte for byte (with the
//   /api/stations/NAME/spectrum.spe      server's calibration)
//   /metrics                             the Prometheus text format (metrics_text.h)
//
// The answers, in the order checked: 400 for a request without a Host header
// or with a malformed one, or a target that is no path; 403 for a Host that
// is not accepted; 401 (with WWW-Authenticate: Basic) without the token, when
// the server has one; 405 (with Allow) for a method other than GET and HEAD;
// 404 for an unknown path or station; 503 for the snapshot of a station that
// cannot be read (its downloads); 409 for an N42 file of an exposure of 0.
// No answer has a CORS header, so a page of another origin cannot read any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "spectro_tool/energy_calibration.h"
#include "spectro_tool/serve/station.h"

namespace spectro::tool::serve {

// How soon an event stream's client tries again after it lost the connection.
inline constexpr unsigned EVENT_RETRY_MS = 1000;

struct ServeSite {
  std::vector<Station> stations;
  std::vector<StationView> views;  // one for each station, as last read
  std::optional<EnergyCalibration> calibration;
  std::vector<std::string> hostNames;  // accepted besides IP addresses and localhost
  std::string token;                   // empty: none needed
};

struct HttpRequest {
  std::string_view method;
  std::string_view target;
  std::optional<std::string_view> host;  // none when there is no Host header
  std::string_view authorization;
  std::string_view ifNoneMatch;
  std::string_view lastEventId;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  unsigned status = 200;
  HttpHeaders headers;  // Content-Length and Date come from the server
  std::string body;     // what a GET gets; a HEAD gets its length only
  // An event stream of this station follows the headers (GET only): the body
  // is its start, and the connection stays open for the events.
  std::optional<std::size_t> eventStation;
};

HttpResponse Respond(const ServeSite& site, const HttpRequest& request);

// One event: the station's view as "id: TAG" and "data: JSON", then a blank line.
std::string StationEvent(const StationView& view);
// A comment line that keeps an idle event stream's connection alive.
inline constexpr std::string_view EVENT_KEEP_ALIVE = ": still here\n\n";

// A short text answer, "text\n", not to be cached.
HttpResponse PlainResponse(unsigned status, std::string_view text);

// An HTTP date: "Fri, 02 Jan 2026 09:50:00 GMT".
std::string HttpDate(std::int64_t secondsSinceEpoch);

// Rereads every station; the indices of those whose view has changed.
std::vector<std::size_t> RefreshSite(ServeSite& site);

}  // namespace spectro::tool::serve
