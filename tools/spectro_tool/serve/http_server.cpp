// Boost 1.74's asio/awaitable.hpp uses std::exchange without including
// <utility>, which GCC 12 then lacks in C++20.
#include <utility>

#include "spectro_tool/serve/http_server.h"

#include "spectro_tool/serve/serve_options.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/host_name.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace spectro::tool::serve {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

constexpr std::chrono::milliseconds kAcceptRetry{100};
constexpr std::chrono::seconds kRefusalSeconds{1};
constexpr std::size_t kDrainBytes = 512;
constexpr unsigned kHttp11 = 11;
constexpr unsigned kLargestPort = 65535;
constexpr std::size_t kMostPortDigits = 5;
constexpr std::string_view kRefusalBody = "too many connections; retry later\n";

// The whole answer to a connection beyond the bound, written as it is.
const std::string& RefusalText() {
  static const std::string text =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Content-Length: " +
      std::to_string(kRefusalBody.size()) + "\r\nRetry-After: 1\r\nConnection: close\r\n\r\n" +
      std::string(kRefusalBody);
  return text;
}

std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

class Server;

// One connection: requests one after the other, or one event stream.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Server& server);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Start() { ReadRequest(); }
  // An event for a stream's client; one that takes too long is dropped.
  void Push(const std::shared_ptr<const std::string>& text);
  void Close();

 private:
  void Arm(std::chrono::steady_clock::duration time);
  void ReadRequest();
  void OnRequest(ErrorCode error);
  void Answer();
  template <class Message>
  void Write(std::shared_ptr<Message> message, bool keepAlive);
  void SendPlain(unsigned status, std::string_view text, unsigned version);
  void BeginStream(std::size_t station, const HttpResponse& response, unsigned version);
  void WriteNext();
  void WatchForClose();

  tcp::socket socket_;
  asio::steady_timer timer_;
  Server& server_;
  beast::flat_buffer buffer_{2 * HEADER_MOST_BYTES};
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<std::size_t> station_;  // an event stream of this station
  std::deque<std::shared_ptr<const std::string>> queue_;
  bool writing_ = false;
  std::array<char, kDrainBytes> drain_{};
};

class Server {
 public:
  explicit Server(ServeSite& served)
      : site(served),
        io_(1),
        acceptor_(io_),
        pollTimer_(io_),
        keepAliveTimer_(io_),
        acceptRetry_(io_),
        signals_(io_, SIGINT, SIGTERM) {
    streamsOf_.resize(served.stations.size());
  }

  bool Listen(const ListenPoint& point, std::string& error);
  void Run();

  void AddStream(std::size_t station, const std::shared_ptr<Session>& session) {
    streamsOf_[station].push_back(session);
  }

  ServeSite& site;
  // Before the io_context, so that they outlast the sessions it still holds
  // when it goes.
  std::size_t connections = 0;
  std::size_t streams = 0;

 private:
  void Accept();
  void Refuse(tcp::socket socket);
  void Poll();
  void KeepAlive();
  void PushTo(std::size_t station, const std::shared_ptr<const std::string>& text);

  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::steady_timer pollTimer_;
  asio::steady_timer keepAliveTimer_;
  asio::steady_timer acceptRetry_;
  asio::signal_set signals_;
  std::vector<std::vector<std::weak_ptr<Session>>> streamsOf_;
  std::size_t refusals_ = 0;
};

// ---- the session ----

Session::Session(tcp::socket socket, Server& server)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), server_(server) {
  ++server_.connections;
}

Session::~Session() {
  --server_.connections;
  if (station_) --server_.streams;
}

void Session::Close() {
  ErrorCode ignored;
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

// The connection is closed when `time` passes before the timer is set again
// or cancelled; whatever is under way then fails.
void Session::Arm(std::chrono::steady_clock::duration time) {
  timer_.expires_after(time);
  timer_.async_wait([weak = weak_from_this()](ErrorCode error) {
    if (error) return;  // set again, or cancelled
    if (const std::shared_ptr<Session> session = weak.lock()) session->Close();
  });
}

void Session::ReadRequest() {
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(HEADER_MOST_BYTES));
  Arm(REQUEST_SECONDS);
  http::async_read(
      socket_, buffer_, *parser_,
      [self = shared_from_this()](ErrorCode error, std::size_t) { self->OnRequest(error); });
}

void Session::OnRequest(ErrorCode error) {
  if (!error) return Answer();
  const unsigned version = kHttp11;
  if (error == http::error::header_limit) return SendPlain(431, "the header is too large", version);
  if (error == http::error::unexpected_body || error == http::error::body_limit)
    return SendPlain(413, "a request has no body here", version);
  // A client that has gone, or a timeout: nothing more to say.
  const bool malformed =
      error != http::error::end_of_stream &&
      error.category() == http::make_error_code(http::error::header_limit).category();
  if (!malformed) return Close();
  SendPlain(400, "malformed request", version);
}

void Session::Answer() {
  const http::request<http::empty_body>& request = parser_->get();
  HttpRequest asked;
  asked.method = View(request.method_string());
  asked.target = View(request.target());
  if (request.count(http::field::host) == 1) {
    asked.host = View(request[http::field::host]);
  } else if (request.count(http::field::host) > 1) {
    asked.host = std::string_view();  // malformed
  }
  asked.authorization = View(request[http::field::authorization]);
  asked.ifNoneMatch = View(request[http::field::if_none_match]);
  asked.lastEventId = View(request["Last-Event-ID"]);
  HttpResponse response = Respond(server_.site, asked);
  const unsigned version = request.version();
  if (response.eventStation) {
    if (server_.streams >= MOST_EVENT_STREAMS) {
      return SendPlain(503, "too many event streams; retry later", version);
    }
    return BeginStream(*response.eventStation, response, version);
  }
  const bool keepAlive = request.keep_alive() && response.status != 400;
  const bool head = asked.method == "HEAD";
  const auto fill = [&](auto& message) {
    for (const auto& [name, value] : response.headers)
      message.set(name, value);
    message.set(http::field::date, HttpDate(std::time(nullptr)));
    message.keep_alive(keepAlive);
  };
  if (head || response.status == 304) {
    auto message = std::make_shared<http::response<http::empty_body>>(
        static_cast<http::status>(response.status), version);
    fill(*message);
    if (response.status != 304) message->content_length(response.body.size());
    return Write(std::move(message), keepAlive);
  }
  auto message = std::make_shared<http::response<http::string_body>>(
      static_cast<http::status>(response.status), version);
  fill(*message);
  message->body() = std::move(response.body);
  message->prepare_payload();
  Write(std::move(message), keepAlive);
}

template <class Message>
void Session::Write(std::shared_ptr<Message> message, bool keepAlive) {
  Message& written = *message;
  http::async_write(socket_, written,
                    [self = shared_from_this(), message = std::move(message), keepAlive](
                        ErrorCode error, std::size_t) {
                      if (error) return self->Close();
                      if (!keepAlive) return self->Close();
                      self->ReadRequest();
                    });
}

void Session::SendPlain(unsigned status, std::string_view text, unsigned version) {
  const HttpResponse response = PlainResponse(status, text);
  auto message = std::make_shared<http::response<http::string_body>>(
      static_cast<http::status>(status), version);
  for (const auto& [name, value] : response.headers)
    message->set(name, value);
  message->set(http::field::date, HttpDate(std::time(nullptr)));
  message->body() = response.body;
  message->keep_alive(false);
  message->prepare_payload();
  Write(std::move(message), false);
}

// The header, without a length: the stream lasts until one side closes it.
void Session::BeginStream(std::size_t station, const HttpResponse& response, unsigned version) {
  auto message = std::make_shared<http::response<http::empty_body>>(http::status::ok, version);
  for (const auto& [name, value] : response.headers)
    message->set(name, value);
  message->set(http::field::date, HttpDate(std::time(nullptr)));
  message->keep_alive(false);
  station_ = station;
  ++server_.streams;
  server_.AddStream(station, shared_from_this());
  auto start = std::make_shared<const std::string>(response.body);
  http::response<http::empty_body>& written = *message;
  http::async_write(socket_, written,
                    [self = shared_from_this(), message, start](ErrorCode error, std::size_t) {
                      if (error) return self->Close();
                      self->timer_.cancel();
                      self->WatchForClose();
                      self->Push(start);
                    });
}

void Session::Push(const std::shared_ptr<const std::string>& text) {
  if (!socket_.is_open()) return;
  if (queue_.size() >= EVENT_BACKLOG) return Close();
  queue_.push_back(text);
  if (!writing_) WriteNext();
}

void Session::WriteNext() {
  writing_ = true;
  Arm(EVENT_WRITE_SECONDS);
  asio::async_write(socket_, asio::buffer(*queue_.front()),
                    [self = shared_from_this()](ErrorCode error, std::size_t) {
                      self->writing_ = false;
                      if (error) return self->Close();
                      self->queue_.pop_front();
                      if (self->queue_.empty()) {
                        self->timer_.cancel();
                      } else {
                        self->WriteNext();
                      }
                    });
}

// A stream's client sends nothing that matters; reading tells when it goes.
void Session::WatchForClose() {
  socket_.async_read_some(asio::buffer(drain_),
                          [self = shared_from_this()](ErrorCode error, std::size_t) {
                            if (error) return self->Close();
                            self->WatchForClose();
                          });
}

// ---- the server ----

bool Server::Listen(const ListenPoint& point, std::string& error) {
  ErrorCode failure;
  const asio::ip::address address = asio::ip::make_address(point.address, failure);
  if (failure) {
    error = point.address + ": " + failure.message();
    return false;
  }
  const tcp::endpoint endpoint(address, point.port);
  acceptor_.open(endpoint.protocol(), failure);
#if !defined(_WIN32)
  // A restarted server takes its port again at once. (On Windows the same
  // option would let another program take the port while this one holds it.)
  if (!failure) acceptor_.set_option(tcp::acceptor::reuse_address(true), failure);
#endif
  if (!failure) acceptor_.bind(endpoint, failure);
  if (!failure) acceptor_.listen(asio::socket_base::max_listen_connections, failure);
  if (failure) {
    error = "cannot listen on " + point.address + " port " + std::to_string(point.port) + ": " +
            failure.message();
    return false;
  }
  const tcp::endpoint bound = acceptor_.local_endpoint(failure);
  std::string host = bound.address().to_string();
  if (bound.address().is_v6()) host = "[" + host + "]";
  std::string names;
  for (const Station& station : site.stations)
    names += (names.empty() ? "" : ", ") + station.name;
  std::printf("spectro_tool serve: http://%s:%u/ (stations %s)\n", host.c_str(),
              static_cast<unsigned>(bound.port()), names.c_str());
  std::fflush(stdout);
  return true;
}

void Server::Run() {
  signals_.async_wait([this](ErrorCode, int) { io_.stop(); });
  Accept();
  Poll();
  KeepAlive();
  io_.run();
}

void Server::Accept() {
  acceptor_.async_accept([this](ErrorCode error, tcp::socket socket) {
    if (error == asio::error::operation_aborted) return;
    if (error) {
      // Out of descriptors, say: a little later, rather than at once again.
      acceptRetry_.expires_after(kAcceptRetry);
      acceptRetry_.async_wait([this](ErrorCode waited) {
        if (!waited) Accept();
      });
      return;
    }
    if (connections < MOST_CONNECTIONS) {
      std::make_shared<Session>(std::move(socket), *this)->Start();
    } else if (refusals_ < MOST_REFUSALS) {
      Refuse(std::move(socket));
    }
    // Beyond both, the socket is closed as it goes.
    Accept();
  });
}

// 503 and closed, within kRefusalSeconds whatever the client does.
void Server::Refuse(tcp::socket socket) {
  struct Refusal {
    explicit Refusal(tcp::socket s) : socket(std::move(s)), timer(socket.get_executor()) {}
    tcp::socket socket;
    asio::steady_timer timer;
  };
  ++refusals_;
  auto refusal = std::make_shared<Refusal>(std::move(socket));
  refusal->timer.expires_after(kRefusalSeconds);
  refusal->timer.async_wait([refusal](ErrorCode error) {
    if (!error) refusal->socket.close(error);
  });
  asio::async_write(refusal->socket, asio::buffer(RefusalText()),
                    [this, refusal](ErrorCode, std::size_t) {
                      ErrorCode ignored;
                      refusal->socket.shutdown(tcp::socket::shutdown_both, ignored);
                      refusal->socket.close(ignored);
                      refusal->timer.cancel();
                      --refusals_;
                    });
}

void Server::PushTo(std::size_t station, const std::shared_ptr<const std::string>& text) {
  std::vector<std::weak_ptr<Session>>& sessions = streamsOf_[station];
  std::erase_if(sessions, [](const std::weak_ptr<Session>& weak) { return weak.expired(); });
  for (const std::weak_ptr<Session>& weak : sessions) {
    if (const std::shared_ptr<Session> session = weak.lock()) session->Push(text);
  }
}

void Server::Poll() {
  for (const std::size_t station : RefreshSite(site))
    PushTo(station, std::make_shared<const std::string>(StationEvent(site.views[station])));
  pollTimer_.expires_after(SNAPSHOT_POLL_MS);
  pollTimer_.async_wait([this](ErrorCode error) {
    if (!error) Poll();
  });
}

void Server::KeepAlive() {
  const auto comment = std::make_shared<const std::string>(EVENT_KEEP_ALIVE);
  for (std::size_t station = 0; station < streamsOf_.size(); ++station)
    PushTo(station, comment);
  keepAliveTimer_.expires_after(EVENT_KEEP_ALIVE_SECONDS);
  keepAliveTimer_.async_wait([this](ErrorCode error) {
    if (!error) KeepAlive();
  });
}

bool IsLoopback(const asio::ip::address& address) {
  if (address.is_v4()) return address.to_v4().is_loopback();
  return address.to_v6().is_loopback() ||
         (address.to_v6().is_v4_mapped() &&
          asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).is_loopback());
}

}  // namespace

bool ParseListenPoint(std::string_view text, ListenPoint& point, std::string& error) {
  std::string_view address = text;
  std::string_view port;
  if (text.starts_with("[")) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
      error = "--listen " + std::string(text) + ": no ']' after the IPv6 address";
      return false;
    }
    address = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        error = "--listen " + std::string(text) + ": ':PORT' must follow the ']'";
        return false;
      }
      port = rest.substr(1);
    }
  } else if (std::count(text.begin(), text.end(), ':') == 1) {
    address = text.substr(0, text.find(':'));
    port = text.substr(text.find(':') + 1);
  }
  ErrorCode failure;
  const asio::ip::address parsed = asio::ip::make_address(std::string(address), failure);
  if (failure) {
    error = "--listen " + std::string(text) + ": '" + std::string(address) +
            "' is no IP address (such as 127.0.0.1, 0.0.0.0 or [::1])";
    return false;
  }
  unsigned number = DEFAULT_PORT;
  if (!port.empty() || text.ends_with(":")) {
    number = 0;
    const bool digits =
        !port.empty() && port.size() <= kMostPortDigits &&
        std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
      for (char c : port)
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (!digits || number > kLargestPort) {
      error = "--listen " + std::string(text) + ": the port must be a number from 0 to 65535";
      return false;
    }
  }
  point.address = parsed.to_string();
  point.port = static_cast<unsigned short>(number);
  point.loopback = IsLoopback(parsed);
  return true;
}

std::string MachineHostName() {
  ErrorCode failure;
  std::string name = asio::ip::host_name(failure);
  if (failure) return {};
  for (char& c : name)
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return name;
}

bool RunHttpServer(ServeSite& site, const ListenPoint& point, std::string& error) {
#if defined(SIGPIPE)
  // A client that goes away in the middle of an answer is no reason to end.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  RefreshSite(site);
  Server server(site);
  if (!server.Listen(point, error)) return false;
  server.Run();
  return true;
}

}  // namespace spectro::tool::serve
