// Fuzz target for what spectro_tool serve makes of a request's fields, all
// of them from outside: the method, the target, Host, Authorization,
// If-None-Match and Last-Event-ID (the HTTP framing itself is Boost.Beast's).
// Whatever they hold, the answer is one of the server's statuses, carries no
// CORS header, never lets another method than GET or HEAD through, never
// answers without the token when there is one, and opens an event stream for
// a GET only; a Basic password that decodes encodes back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "spectro_tool/serve/access.h"
#include "spectro_tool/serve/routes.h"
#include "support/fuzz_require.h"

namespace {

using namespace spectro::tool::serve;

constexpr std::string_view kToken = "fuzzing-token-0123456789";

using spectro::fuzz::Require;

// A station whose snapshot cannot be read: the routes answer all the same.
const ServeSite& Site() {
  static const ServeSite site = [] {
    ServeSite made;
    made.stations = {{"LAB", "/nonexistent/spectro-COM2.live"}};
    made.hostNames = {"station.lab"};
    RefreshSite(made);
    return made;
  }();
  return site;
}

std::string Base64(std::string_view bytes) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned group = 0;
    for (std::size_t j = 0; j < 3; ++j)
      group = group << 8 | (i + j < bytes.size() ? static_cast<unsigned char>(bytes[i + j]) : 0U);
    const std::size_t letters = std::min<std::size_t>(bytes.size() - i, 3) + 1;
    for (std::size_t j = 0; j < 4; ++j)
      text += j < letters ? kAlphabet[group >> (18 - 6 * j) & 0x3F] : '=';
  }
  return text;
}

bool Has(const HttpResponse& response, std::string_view name) {
  for (const auto& header : response.headers) {
    if (header.first == name) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses a token and a Host; the rest are the fields, one a line.
  const bool withToken = (data[0] & 1) != 0;
  const bool withHost = (data[0] & 2) != 0;
  std::vector<std::string_view> fields;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t start = 0;
  while (fields.size() < 6) {
    const std::size_t end = input.find('\n', start);
    fields.push_back(input.substr(std::min(start, input.size()), end == std::string_view::npos
                                                                     ? std::string_view::npos
                                                                     : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  fields.resize(6);

  ServeSite site = Site();
  if (withToken) site.token = kToken;
  HttpRequest request;
  request.method = fields[0];
  request.target = fields[1];
  if (withHost) request.host = fields[2];
  request.authorization = fields[3];
  request.ifNoneMatch = fields[4];
  request.lastEventId = fields[5];
  const HttpResponse response = Respond(site, request);

  static const std::set<unsigned> kStatuses = {200, 304, 400, 401, 403, 404, 405, 409, 503};
  Require(kStatuses.count(response.status) == 1, "a status of the server's");
  for (const auto& header : response.headers)
    Require(!header.first.starts_with("Access-Control"), "no CORS header");
  const bool readOnly = request.method == "GET" || request.method == "HEAD";
  if (response.status < 300) Require(readOnly, "only GET and HEAD get an answer");
  if (response.status == 405) Require(Has(response, "Allow"), "405 tells what is allowed");
  if (response.status == 401) Require(Has(response, "WWW-Authenticate"), "401 asks for the token");
  if (!withHost) Require(response.status == 400, "no Host, no answer");
  if (withToken && response.status < 400)
    Require(CarriesToken(request.authorization, kToken), "nothing without the token");
  if (response.eventStation) Require(request.method == "GET", "streams for GET only");

  if (const std::optional<std::string> decoded = DecodeBase64(fields[3]))
    Require(Base64(*decoded) == fields[3], "base64 read writes back");
  return 0;
}
