// spectro_tool serve apart from its sockets: the checks every request passes
// (Host, token, method) as a table, the routes and their answers on a
// snapshot file written here, the JSON, the metrics' text, and the command
// line. The server on its sockets, a real browser and a real Prometheus are
// tests/serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/live_snapshot.h"
#include "spectro_tool/command_line.h"
#include "spectro_tool/command_support.h"
#include "spectro_tool/input_file.h"
#include "spectro_tool/serve/access.h"
#include "spectro_tool/serve/http_server.h"
#include "spectro_tool/serve/metrics_text.h"
#include "spectro_tool/serve/routes.h"
#include "spectro_tool/serve/serve_page.h"
#include "support/case_name.h"
#include "tool/tool_fixture.h"

namespace spectro::tool::test {
namespace {

using namespace spectro::tool::serve;
using spectro::test::HandMadeFile;

constexpr std::string_view kToken = "0123456789abcdefXYZ";

LiveSnapshot Snapshot() {
  LiveSnapshot snapshot;
  snapshot.port = 2;
  snapshot.acquiring = true;
  snapshot.exposureTarget = 900;
  snapshot.sequence = 42;
  snapshot.programStartMs = 1767346800000;  // 2026-01-02T09:40:00Z
  snapshot.takenMs = 1767347400500;
  snapshot.runStartSeconds = 1767346800;
  SetSnapshotDevice(snapshot, "/dev/tty\"S1\\\n");
  snapshot.words = FixtureSpectrum();
  return snapshot;
}

class ServeSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("a.live", Snapshot());
    site_.stations = {{"LAB-1", scratch_.File("a.live")}, {"GONE", scratch_.File("none.live")}};
    RefreshSite(site_);
  }

  void Write(const std::string& name, const LiveSnapshot& snapshot) {
    const LiveSnapshotBytes bytes = EncodeLiveSnapshot(snapshot);
    WriteBytes(scratch_ / name, std::string(bytes.begin(), bytes.end()));
  }

  HttpResponse Get(std::string_view target, std::string_view method = "GET") {
    HttpRequest request;
    request.method = method;
    request.target = target;
    request.host = "127.0.0.1:8642";
    return Respond(site_, request);
  }

  ScratchDirectory scratch_{"serve"};
  ServeSite site_;
};

std::optional<std::string> Header(const HttpResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// ---- the checks, in their order ----

struct Asking {
  std::string name;
  std::string method;
  std::optional<std::string> host;
  std::string authorization;
  bool tokenNeeded;
  unsigned status;
};

class RequestChecks : public ServeSiteTest, public ::testing::WithParamInterface<Asking> {};

TEST_P(RequestChecks, AnswerAsTheTableSays) {
  const Asking& asking = GetParam();
  site_.hostNames = {"station3.lab"};
  if (asking.tokenNeeded) site_.token = kToken;
  HttpRequest request;
  request.method = asking.method;
  request.target = "/api/stations";
  if (asking.host) request.host = *asking.host;
  request.authorization = asking.authorization;
  const HttpResponse response = Respond(site_, request);
  EXPECT_EQ(response.status, asking.status);
  EXPECT_EQ(Header(response, "WWW-Authenticate").has_value(), asking.status == 401);
  EXPECT_EQ(Header(response, "Allow").value_or(""), asking.status == 405 ? "GET, HEAD" : "");
  for (const auto& [name, value] : response.headers)
    EXPECT_FALSE(name.starts_with("Access-Control")) << name;
}

const std::string kBearer = "Bearer " + std::string(kToken);
// "any:" and the token, in base64.
const std::string kBasic = "Basic YW55OjAxMjM0NTY3ODlhYmNkZWZYWVo=";

// The routes are asked in-process: the hosts here are Host header values, and
// no socket is made.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestChecks,
    ::testing::Values(
        Asking{"LoopbackAddress", "GET", "127.0.0.1:8642", "", false, 200},
        Asking{"Localhost", "GET", "localhost:8642", "", false, 200},
        Asking{"LocalhostInCapitalsWithRoot", "GET", "LOCALHOST.", "", false, 200},
        Asking{"Ipv6", "GET", "[::1]:8642", "", false, 200},
        Asking{"LanAddress", "HEAD", "192.168.7.20", "", false, 200},
        Asking{"NameGiven", "GET", "Station3.Lab:80", "", false, 200},
        Asking{"RebindingName", "GET", "attacker.example:8642", "", false, 403},
        Asking{"AddressInAName", "GET", "127.0.0.1.attacker.example", "", false, 403},
        Asking{"HexAddress", "GET", "0x7f.1", "", false, 403},
        Asking{"NoHost", "GET", std::nullopt, "", false, 400},
        Asking{"EmptyHost", "GET", "", "", false, 400},
        Asking{"PortTooLarge", "GET", "127.0.0.1:65536", "", false, 400},
        Asking{"BlankInHost", "GET", "local host", "", false, 400},
        Asking{"UnclosedBracket", "GET", "[::1:80", "", false, 400},
        Asking{"Post", "POST", "127.0.0.1", "", false, 405},
        Asking{"Put", "PUT", "127.0.0.1", "", false, 405},
        Asking{"Delete", "DELETE", "127.0.0.1", "", false, 405},
        Asking{"Options", "OPTIONS", "127.0.0.1", "", false, 405},
        Asking{"Patch", "PATCH", "127.0.0.1", "", false, 405},
        Asking{"WrongHostBeforeToken", "GET", "attacker.example", "", true, 403},
        Asking{"NoToken", "GET", "127.0.0.1", "", true, 401},
        Asking{"PostWithoutToken", "POST", "127.0.0.1", "", true, 401},
        Asking{"Bearer", "GET", "127.0.0.1", kBearer, true, 200},
        Asking{"BearerInSmallLetters", "GET", "127.0.0.1", "bearer " + std::string(kToken), true,
               200},
        Asking{"BearerWrong", "GET", "127.0.0.1", kBearer + "x", true, 401},
        Asking{"BearerShort", "GET", "127.0.0.1", kBearer.substr(0, kBearer.size() - 1), true, 401},
        Asking{"BasicPassword", "GET", "127.0.0.1", kBasic, true, 200},
        Asking{"BasicWrong", "GET", "127.0.0.1", "Basic YW55OjAxMjM0NTY3ODlhYmNkZWZYWVk=", true,
               401},
        Asking{"BasicNoColon", "GET", "127.0.0.1", "Basic MDEyMzQ1Njc4OWFiY2RlZlhZWg==", true, 401},
        Asking{"BasicNotBase64", "GET", "127.0.0.1", "Basic ***", true, 401},
        Asking{"TokenAlone", "GET", "127.0.0.1", std::string(kToken), true, 401},
        Asking{"PutWithToken", "PUT", "127.0.0.1", kBearer, true, 405}),
    CaseName());

// ---- the routes ----

TEST_F(ServeSiteTest, PageNeedsNothingFromElsewhere) {
  const HttpResponse page = Get("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(Header(page, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(Header(page, "Content-Security-Policy").value_or("").find("default-src 'none'"),
            std::string::npos);
  EXPECT_EQ(page.body, ServePage());
  // The one absolute address is SVG's namespace, a name that is never fetched.
  const std::regex address("(https?:)?//[A-Za-z0-9.-]+");
  for (auto it = std::sregex_iterator(page.body.begin(), page.body.end(), address);
       it != std::sregex_iterator(); ++it)
    EXPECT_EQ(it->str(), "http://www.w3.org") << "at " << it->position();
}

TEST_F(ServeSiteTest, SnapshotHasAnEtagAndA304ForIt) {
  const HttpResponse first = Get("/api/stations/LAB-1");
  ASSERT_EQ(first.status, 200);
  const std::string etag = Header(first, "ETag").value_or("");
  EXPECT_EQ(etag, "\"" + site_.views[0].tag + "\"");
  for (const std::string& match : {etag, "W/" + etag, "\"other\", " + etag, std::string("*")}) {
    HttpRequest request;
    request.method = "GET";
    request.target = "/api/stations/LAB-1?now=1";
    request.host = "localhost";
    request.ifNoneMatch = match;
    const HttpResponse again = Respond(site_, request);
    EXPECT_EQ(again.status, 304) << match;
    EXPECT_TRUE(again.body.empty());
    EXPECT_EQ(Header(again, "ETag"), etag);
  }
  // A new snapshot is a new tag.
  LiveSnapshot next = Snapshot();
  next.sequence += 1;
  Write("a.live", next);
  EXPECT_EQ(RefreshSite(site_), std::vector<std::size_t>{0});
  EXPECT_NE(Header(Get("/api/stations/LAB-1"), "ETag"), etag);
  EXPECT_TRUE(RefreshSite(site_).empty());
}

TEST_F(ServeSiteTest, SnapshotJsonTellsWhatTheProgramShows) {
  const std::string json = Get("/api/stations/LAB-1").body;
  for (const std::string member :
       {R"("station":"LAB-1")", R"("available":true)", R"("file":"a.live")", R"("port":"COM2")",
        R"("device":"/dev/tty\"S1\\\n")", R"("state":"measurement")", R"("exposure_s":600)",
        R"("target_s":900)", R"("run_start":"2026-01-02T09:40:00Z")",
        R"("taken":"2026-01-02T09:50:00Z")", R"("taken_ms":1767347400500)",
        R"("last_line_error":null)", R"("sequence":42)", R"("total_counts":66781)",
        R"("counts_per_second":111.30166666666666)", R"("calibration":null)"})
    EXPECT_NE(json.find(member), std::string::npos) << member << " in " << json;
  EXPECT_NE(json.find(R"("counts":[5,0,65535,0,)"), std::string::npos);
  EXPECT_NE(json.find(R"(,0,7])"), std::string::npos);
  const HttpResponse gone = Get("/api/stations/GONE");
  EXPECT_EQ(gone.status, 200);
  EXPECT_EQ(gone.body.find(R"({"station":"GONE","available":false,"problem":"none.live: )"), 0U)
      << gone.body;
  EXPECT_EQ(Get("/api/stations").body,
            R"({"stations":[{"name":"LAB-1","available":true,"state":"measurement"},)"
            R"({"name":"GONE","available":false}]})");
}

TEST_F(ServeSiteTest, CalibrationGivesTheKevAxisOfPlot) {
  std::string error;
  site_.calibration = ParseCoefficients("-10,2", error);
  RefreshSite(site_);
  const std::string json = Get("/api/stations/LAB-1").body;
  // E(x) = -10 + 2x: 0 keV at x = 5, 500 keV at x = 255; the axis ends at 502 keV.
  EXPECT_NE(json.find(R"("terms":[-10,2,0])"), std::string::npos) << json;
  EXPECT_NE(json.find(R"({"kev":"0","x":5})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"({"kev":"500","x":255}]})"), std::string::npos) << json;
}

TEST_F(ServeSiteTest, EventStreamStartsWithTheSnapshotUnlessTheClientHasIt) {
  const HttpResponse fresh = Get("/api/stations/LAB-1/events");
  EXPECT_EQ(fresh.eventStation, 0U);
  EXPECT_EQ(Header(fresh, "Content-Type"), "text/event-stream");
  EXPECT_EQ(fresh.body,
            "retry: 1000\n\nid: " + site_.views[0].tag + "\ndata: " + site_.views[0].json + "\n\n");
  HttpRequest back;
  back.method = "GET";
  back.target = "/api/stations/LAB-1/events";
  back.host = "127.0.0.1";
  back.lastEventId = site_.views[0].tag;
  EXPECT_EQ(Respond(site_, back).body, "retry: 1000\n\n");
  back.lastEventId = "0000000000000000";
  EXPECT_NE(Respond(site_, back).body.find("data: "), std::string::npos);
  EXPECT_FALSE(Get("/api/stations/LAB-1/events", "HEAD").eventStation);
}

TEST_F(ServeSiteTest, DownloadsAndTheirRefusals) {
  const HttpResponse n42 = Get("/api/stations/LAB-1/spectrum.n42");
  EXPECT_EQ(n42.status, 200);
  EXPECT_EQ(Header(n42, "Content-Disposition"), "attachment; filename=\"LAB-1.n42\"");
  EXPECT_TRUE(n42.body.starts_with("<?xml")) << n42.body.substr(0, 40);
  // The start is the run's, not the file's time.
  EXPECT_NE(n42.body.find("2026-01-02T09:40:00Z"), std::string::npos);
  EXPECT_TRUE(Get("/api/stations/LAB-1/spectrum.csv").body.starts_with("LiveTime,600\r\n"));
  EXPECT_TRUE(Get("/api/stations/LAB-1/spectrum.spe").body.starts_with("$SPEC_ID:\r\na.live\r\n"));
  EXPECT_EQ(Get("/api/stations/GONE/spectrum.csv").status, 503);
  LiveSnapshot unexposed = Snapshot();
  unexposed.words[0] = 0;
  Write("a.live", unexposed);
  RefreshSite(site_);
  EXPECT_EQ(Get("/api/stations/LAB-1/spectrum.n42").status, 409);
  EXPECT_EQ(Get("/api/stations/LAB-1/spectrum.csv").status, 200);
}

TEST_F(ServeSiteTest, UnknownPathsAndTargets) {
  for (const char* target : {"/nothing", "/api", "/api/stations/", "/api/stations/NOBODY",
                             "/api/stations/LAB-1/spectrum.dat", "/api/stations/LAB-1/events/x",
                             "/metrics/x", "/api/stations/lab-1"})
    EXPECT_EQ(Get(target).status, 404) << target;
  EXPECT_EQ(Get("http://127.0.0.1/").status, 400);
  EXPECT_EQ(Get("*").status, 400);
}

// ---- the metrics ----

// Every line is a HELP, a TYPE or a sample of the family last typed; names
// after the data model, each family once.
TEST_F(ServeSiteTest, MetricsFollowTheTextFormat) {
  const HttpResponse metrics = Get("/metrics");
  EXPECT_EQ(Header(metrics, "Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  const std::regex help(R"(# HELP (spectro_[a-z_]+) [^\n]+)");
  const std::regex type(R"(# TYPE (spectro_[a-z_]+) (gauge|counter))");
  const std::regex sample(
      R"re((spectro_[a-z_]+)\{station="([^"]+)"(,[a-z]+="(\\.|[^"\\])*")*\} (\S+))re");
  std::istringstream lines(metrics.body);
  std::string line;
  std::string family;
  std::set<std::string> families;
  std::map<std::string, std::string> values;  // "family station" -> value
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, help)) {
      family = match[1];
      EXPECT_TRUE(families.insert(family).second) << family;
    } else if (std::regex_match(line, match, type)) {
      EXPECT_EQ(match[1], family);
      EXPECT_EQ(match[2] == "counter", family.ends_with("_total")) << family;
    } else if (std::regex_match(line, match, sample)) {
      EXPECT_EQ(match[1], family);
      values[family + " " + match[2].str()] = match[5];
    } else {
      ADD_FAILURE() << "not of the format: " << line;
    }
  }
  EXPECT_EQ(values["spectro_snapshot_readable LAB-1"], "1");
  EXPECT_EQ(values["spectro_snapshot_readable GONE"], "0");
  EXPECT_EQ(values["spectro_exposure_seconds LAB-1"], "600");
  EXPECT_EQ(values["spectro_exposure_target_seconds LAB-1"], "900");
  EXPECT_EQ(values["spectro_counts_total LAB-1"], "66781");
  EXPECT_EQ(values["spectro_acquiring LAB-1"], "1");
  EXPECT_EQ(values["spectro_snapshot_timestamp_seconds LAB-1"], "1767347400.5");
  EXPECT_EQ(values.count("spectro_last_line_error_timestamp_seconds LAB-1"), 0U);
  EXPECT_EQ(values.count("spectro_exposure_seconds GONE"), 0U);
  EXPECT_NE(metrics.body.find(R"(device="/dev/tty\"S1\\\n")"), std::string::npos);
}

// ---- the snapshot as the tool's input ----

TEST(LiveInput, IsReadLikeASpectrumFileAndStartsWithItsRun) {
  InputSpectrum input;
  std::string error;
  ASSERT_TRUE(ReadInput(HandMadeFile("spectro-COM2.live").string(), FileFormat::Live, input, error))
      << error;
  ASSERT_TRUE(input.live.has_value());
  EXPECT_EQ(input.words[0], 600);
  EXPECT_EQ(input.words[128], 65535);
  EXPECT_EQ(input.live->sequence, 42U);
  EXPECT_TRUE(input.live->lineError);
  // 2026-01-02T09:40:00Z, not the file's time less the exposure.
  EXPECT_EQ(DetailsOf(input, std::nullopt).startTime, 1767346800);
  input.live->runStartSeconds = 0;
  // No run yet: the snapshot's time (09:50:00.456) less the exposure.
  EXPECT_EQ(DetailsOf(input, std::nullopt).startTime, 1767347400 - 600);
  ScratchDirectory scratch("live-input");
  WriteBytes(scratch / "short.live", ReadBytes(HandMadeFile("spectro-COM2.live")).substr(0, 697));
  EXPECT_FALSE(ReadInput(scratch.File("short.live"), FileFormat::Live, input, error));
  EXPECT_EQ(error, scratch.File("short.live") + ": not a live snapshot: 697 bytes, not 698");
}

// ---- the pieces ----

TEST(HttpDates, AreImfFixdates) {
  EXPECT_EQ(HttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(HttpDate(1767347400), "Fri, 02 Jan 2026 09:50:00 GMT");
  EXPECT_EQ(HttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
}

TEST(Base64, TheStandardsVectors) {
  const std::vector<std::pair<std::string, std::string>> vectors = {{"", ""},
                                                                    {"Zg==", "f"},
                                                                    {"Zm8=", "fo"},
                                                                    {"Zm9v", "foo"},
                                                                    {"Zm9vYg==", "foob"},
                                                                    {"Zm9vYmE=", "fooba"},
                                                                    {"Zm9vYmFy", "foobar"}};
  for (const auto& [text, bytes] : vectors)
    EXPECT_EQ(DecodeBase64(text), bytes) << text;
  for (const char* bad : {"Zg=", "Zh==", "Z===", "Zm9v!A==", "Zm 9v", "=Zm9"})
    EXPECT_EQ(DecodeBase64(bad), std::nullopt) << bad;
}

TEST(Tokens, FromAFileOrTheEnvironment) {
  std::string problem;
  EXPECT_EQ(TokenFromText("  0123456789abcdef\r\nsecond line", problem), "0123456789abcdef");
  EXPECT_EQ(TokenFromText("0123456789abcde\n", problem), std::nullopt);
  EXPECT_NE(problem.find("16 to 256"), std::string::npos);
  EXPECT_EQ(TokenFromText("0123456789 abcdef", problem), std::nullopt);
  EXPECT_EQ(TokenFromText(std::string(257, 'k'), problem), std::nullopt);
  EXPECT_TRUE(ConstantTimeEqual("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEqual("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEqual("abc", "abcd"));
  EXPECT_FALSE(ConstantTimeEqual("", "a"));
}

struct ListenCase {
  std::string name;
  std::string text;
  bool ok;
  std::string address;
  unsigned port;
  bool loopback;
};

class ListenPoints : public ::testing::TestWithParam<ListenCase> {};

TEST_P(ListenPoints, AreAddressesAndPorts) {
  ListenPoint point;
  std::string error;
  ASSERT_EQ(ParseListenPoint(GetParam().text, point, error), GetParam().ok) << error;
  if (!GetParam().ok) return;
  EXPECT_EQ(point.address, GetParam().address);
  EXPECT_EQ(point.port, GetParam().port);
  EXPECT_EQ(point.loopback, GetParam().loopback);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ListenPoints,
    // Texts that ParseListenPoint reads; nothing is bound.
    ::testing::Values(ListenCase{"Default", "127.0.0.1:8642", true, "127.0.0.1", 8642, true},
                      ListenCase{"AddressAlone", "127.0.0.2", true, "127.0.0.2", 8642, true},
                      ListenCase{"AnyPort", "127.0.0.1:0", true, "127.0.0.1", 0, true},
                      ListenCase{"Everywhere", "0.0.0.0:9000", true, "0.0.0.0", 9000, false},
                      ListenCase{"Lan", "192.168.1.5:80", true, "192.168.1.5", 80, false},
                      ListenCase{"Ipv6Loopback", "[::1]:8000", true, "::1", 8000, true},
                      ListenCase{"Ipv6Alone", "::1", true, "::1", 8642, true},
                      ListenCase{"Ipv6Everywhere", "[::]:1", true, "::", 1, false},
                      ListenCase{"HostName", "localhost:8642", false, "", 0, false},
                      ListenCase{"PortTooLarge", "127.0.0.1:65536", false, "", 0, false},
                      ListenCase{"NoPort", "127.0.0.1:", false, "", 0, false},
                      ListenCase{"SignedPort", "127.0.0.1:+80", false, "", 0, false},
                      ListenCase{"Unclosed", "[::1:80", false, "", 0, false}),
    CaseName());

struct ServeLine {
  std::string name;
  std::vector<std::string_view> args;
  std::string error;  // empty: accepted
};

class ServeLines : public ::testing::TestWithParam<ServeLine> {};

TEST_P(ServeLines, AreUsageErrorsOrNot) {
  CommandLine line;
  std::string error;
  EXPECT_EQ(ParseCommandLine(GetParam().args, line, error), GetParam().error.empty()) << error;
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ServeLines,
    ::testing::Values(
        ServeLine{"Plain", {"serve"}, ""},
        ServeLine{"Everything",
                  {"serve", "--station", "A=/x/a.live", "--station=COM2", "--station", "B=com1",
                   "--listen", "0.0.0.0:80", "--token-file", "t", "--host-name", "h",
                   "--host-name=i", "--peak", "1=2", "--peak", "9=20"},
                  ""},
        ServeLine{"Help", {"serve", "--listen", "x", "--help"}, ""},
        ServeLine{"TokenOnTheCommandLine",
                  {"serve", "--token", "secret"},
                  "a token is never given on the command line, where others can read it: use "
                  "--token-file FILE or the variable SPECTRO_SERVE_TOKEN"},
        ServeLine{"TokenWithEquals",
                  {"serve", "--token=secret"},
                  "a token is never given on the command line, where others can read it: use "
                  "--token-file FILE or the variable SPECTRO_SERVE_TOKEN"},
        ServeLine{"NotASnapshot",
                  {"serve", "--station", "A=run.SPC"},
                  "--station A: run.SPC is no live snapshot; its name ends in .live"},
        ServeLine{"NoPort",
                  {"serve", "--station", "COM3"},
                  "--station 'COM3' is neither NAME=PATH nor a port (COM1, COM2)"},
        ServeLine{"BadName",
                  {"serve", "--station", "a b=x.live"},
                  "--station: 'a b' is no station name: 1 to 32 letters, digits, '_', '-' and "
                  "'.', not starting with '.'"},
        ServeLine{"HiddenName",
                  {"serve", "--station", "..=x.live"},
                  "--station: '..' is no station name: 1 to 32 letters, digits, '_', '-' and "
                  "'.', not starting with '.'"},
        ServeLine{"SameNameTwice",
                  {"serve", "--station", "COM2", "--station", "COM2=b.live"},
                  "--station COM2 is given twice"},
        ServeLine{
            "ListenTwice", {"serve", "--listen", "a", "--listen", "b"}, "--listen is given twice"},
        ServeLine{"Operand",
                  {"serve", "x.live"},
                  "serve takes no operand ('x.live'): name stations with --station"},
        ServeLine{"OptionOfAnotherCommand", {"serve", "--json"}, "serve has no option --json"},
        ServeLine{"WithoutValue", {"serve", "--station"}, "--station needs a value"},
        ServeLine{"LiveIsNoOutput",
                  {"convert", "--to", "live", "a.SPC", "out"},
                  "--to 'live' is none of spc, dat, csv, spe, n42"}),
    CaseName());

TEST(ServeLines, StationsDefaultToBothPorts) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"serve", "--station", "Lab=COM2"}, line, error)) << error;
  ASSERT_EQ(line.serve.stations.size(), 1U);
  EXPECT_EQ(line.serve.stations[0].name, "Lab");
  EXPECT_EQ(line.serve.stations[0].port, 2);
  ASSERT_TRUE(ParseCommandLine({"serve"}, line, error));
  ASSERT_EQ(line.serve.stations.size(), 2U);
  EXPECT_EQ(line.serve.stations[0].name, "COM1");
  EXPECT_EQ(line.serve.stations[1].name, "COM2");
}

}  // namespace
}  // namespace spectro::tool::test
