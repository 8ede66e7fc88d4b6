#include "spectro_tool/serve/routes.h"

#include <array>

#include "spectro_tool/command_support.h"
#include "spectro_tool/export_formats.h"
#include "spectro_tool/serve/access.h"
#include "spectro_tool/serve/metrics_text.h"
#include "spectro_tool/serve/serve_page.h"
#include "spectro_tool/serve/station_json.h"

namespace spectro::tool::serve {
namespace {

constexpr std::string_view kStationsPath = "/api/stations";
constexpr std::string_view kEventsPart = "/events";
constexpr std::string_view kSpectrumPart = "/spectrum";
constexpr std::string_view kJson = "application/json";
constexpr std::string_view kText = "text/plain; charset=utf-8";
// The page's own script and style, nothing from elsewhere, no frames.
constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
    "img-src data:; connect-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

struct Download {
  std::string_view extension;
  FileFormat format;
  std::string_view type;
};
constexpr std::array<Download, 3> kDownloads = {{
    {".n42", FileFormat::N42, "application/xml; charset=utf-8"},
    {".csv", FileFormat::Csv, "text/csv; charset=utf-8"},
    {".spe", FileFormat::Spe, "text/plain; charset=utf-8"},
}};

HttpResponse Content(std::string_view type, std::string body) {
  HttpResponse response;
  response.headers = {{"Content-Type", std::string(type)}, {"Cache-Control", "no-cache"}};
  response.body = std::move(body);
  return response;
}

// A weak comparison against each tag of the list, or "*".
bool Matches(std::string_view ifNoneMatch, std::string_view quotedTag) {
  std::size_t start = 0;
  while (start < ifNoneMatch.size()) {
    std::size_t end = ifNoneMatch.find(',', start);
    if (end == std::string_view::npos) end = ifNoneMatch.size();
    std::string_view tag = ifNoneMatch.substr(start, end - start);
    while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\t'))
      tag.remove_prefix(1);
    while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t'))
      tag.remove_suffix(1);
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    if (tag == "*" || tag == quotedTag) return true;
    start = end + 1;
  }
  return false;
}

HttpResponse StationSnapshot(const StationView& view, const HttpRequest& request) {
  const std::string etag = "\"" + view.tag + "\"";
  HttpResponse response = Content(kJson, view.json);
  response.headers.emplace_back("ETag", etag);
  if (Matches(request.ifNoneMatch, etag)) {
    response.status = 304;
    response.body.clear();
  }
  return response;
}

HttpResponse EventStream(const ServeSite& site, std::size_t station, const HttpRequest& request) {
  HttpResponse response =
      Content("text/event-stream", "retry: " + std::to_string(EVENT_RETRY_MS) + "\n\n");
  const StationView& view = site.views[station];
  // A client that comes back after a lost connection has seen this one.
  if (request.lastEventId != view.tag) response.body += StationEvent(view);
  response.eventStation = station;
  return response;
}

HttpResponse StationDownload(const ServeSite& site, std::size_t station, const Download& download) {
  const StationView& view = site.views[station];
  if (!view.input) return PlainResponse(503, "the snapshot cannot be read: " + view.problem);
  std::string refusal;
  std::optional<std::string> bytes = EncodeAs(download.format, view.input->words,
                                              DetailsOf(*view.input, site.calibration), refusal);
  if (!bytes) return PlainResponse(409, refusal);
  HttpResponse response = Content(download.type, std::move(*bytes));
  response.headers.emplace_back("Content-Disposition", "attachment; filename=\"" +
                                                           site.stations[station].name +
                                                           std::string(download.extension) + "\"");
  return response;
}

std::optional<std::size_t> FindStation(const ServeSite& site, std::string_view name) {
  for (std::size_t i = 0; i < site.stations.size(); ++i) {
    if (site.stations[i].name == name) return i;
  }
  return std::nullopt;
}

// /api/stations/NAME[/events | /spectrum.EXT]
HttpResponse StationRoute(const ServeSite& site, std::string_view rest,
                          const HttpRequest& request) {
  const std::size_t slash = rest.find('/');
  const std::optional<std::size_t> station = FindStation(site, rest.substr(0, slash));
  if (!station) return PlainResponse(404, "no such station");
  if (slash == std::string_view::npos) return StationSnapshot(site.views[*station], request);
  const std::string_view part = rest.substr(slash);
  if (part == kEventsPart) return EventStream(site, *station, request);
  if (part.starts_with(kSpectrumPart)) {
    for (const Download& download : kDownloads) {
      if (part.substr(kSpectrumPart.size()) == download.extension)
        return StationDownload(site, *station, download);
    }
  }
  return PlainResponse(404, "not found");
}

HttpResponse Route(const ServeSite& site, std::string_view path, const HttpRequest& request) {
  if (path == "/") {
    HttpResponse page = Content("text/html; charset=utf-8", std::string(ServePage()));
    page.headers.emplace_back("Content-Security-Policy", std::string(kPagePolicy));
    return page;
  }
  if (path == "/metrics")
    return Content(METRICS_CONTENT_TYPE, MetricsText(site.stations, site.views));
  if (path == kStationsPath) return Content(kJson, StationsJson(site.stations, site.views));
  if (path.starts_with(kStationsPath) && path.size() > kStationsPath.size() + 1 &&
      path[kStationsPath.size()] == '/')
    return StationRoute(site, path.substr(kStationsPath.size() + 1), request);
  return PlainResponse(404, "not found");
}

HttpResponse Checked(const ServeSite& site, const HttpRequest& request) {
  if (!request.host) return PlainResponse(400, "a request needs a Host header");
  switch (CheckHost(*request.host, site.hostNames)) {
    case HostVerdict::Accepted:
      break;
    case HostVerdict::Malformed:
      return PlainResponse(400, "malformed Host header");
    case HostVerdict::Refused:
      return PlainResponse(403, "this server does not answer to that host name");
  }
  if (!site.token.empty() && !CarriesToken(request.authorization, site.token)) {
    HttpResponse response = PlainResponse(401, "this server needs its token");
    response.headers.emplace_back("WWW-Authenticate",
                                  "Basic realm=\"spectro_tool serve\", charset=\"UTF-8\"");
    return response;
  }
  if (request.method != "GET" && request.method != "HEAD") {
    HttpResponse response = PlainResponse(405, "only GET and HEAD are answered");
    response.headers.emplace_back("Allow", "GET, HEAD");
    return response;
  }
  if (request.target.empty() || request.target.front() != '/')
    return PlainResponse(400, "the target must be a path");
  const std::string_view path = request.target.substr(0, request.target.find_first_of("?#"));
  HttpResponse response = Route(site, path, request);
  if (request.method == "HEAD") response.eventStation.reset();
  return response;
}

}  // namespace

HttpResponse PlainResponse(unsigned status, std::string_view text) {
  HttpResponse response;
  response.status = status;
  response.headers = {{"Content-Type", std::string(kText)}, {"Cache-Control", "no-cache"}};
  response.body = std::string(text) + "\n";
  return response;
}

HttpResponse Respond(const ServeSite& site, const HttpRequest& request) {
  HttpResponse response = Checked(site, request);
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return response;
}

std::string StationEvent(const StationView& view) {
  return "id: " + view.tag + "\ndata: " + view.json + "\n\n";
}

std::string HttpDate(std::int64_t secondsSinceEpoch) {
  constexpr std::int64_t kSecondsPerDay = 86400;
  constexpr std::int64_t kThursday = 4;  // 1970-01-01, counted from Sunday
  constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                     "Thu", "Fri", "Sat"};
  constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::int64_t days = secondsSinceEpoch / kSecondsPerDay;
  if (secondsSinceEpoch % kSecondsPerDay < 0) --days;
  const std::int64_t weekday = ((days + kThursday) % 7 + 7) % 7;
  // "2026-01-02T09:50:00Z" taken apart.
  const std::string iso = XmlDateTime(secondsSinceEpoch);
  const std::size_t dash = iso.find('-');
  const std::string year = iso.substr(0, dash);
  const std::size_t month = static_cast<std::size_t>(std::stoi(iso.substr(dash + 1, 2)));
  return std::string(kDays[static_cast<std::size_t>(weekday)]) + ", " + iso.substr(dash + 4, 2) +
         " " + std::string(kMonths[month - 1]) + " " + year + " " + iso.substr(dash + 7, 8) +
         " GMT";
}

std::vector<std::size_t> RefreshSite(ServeSite& site) {
  std::vector<std::size_t> changed;
  site.views.resize(site.stations.size());
  for (std::size_t i = 0; i < site.stations.size(); ++i) {
    StationView view = ViewStation(site.stations[i], site.calibration);
    if (view.json != site.views[i].json) changed.push_back(i);
    site.views[i] = std::move(view);
  }
  return changed;
}

}  // namespace spectro::tool::serve
