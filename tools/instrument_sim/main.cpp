// The instrument simulator: stands in for the spectrometer on a serial line.
// It sends live events (one byte each) and answers the two commands of the
// wire protocol. See UsageText in options.cpp.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "line.h"
#include "memory_transfer.h"
#include "options.h"
#include "spectrum_shape.h"

namespace sim {
namespace {

constexpr std::uint8_t kCmdReadMemory = 0x37;
constexpr std::uint8_t kCmdSetSensitivity = 0xF5;
constexpr double kSensitivitySteps = 60.0;  // value byte = sensitivity x 60

using Nanos = std::int64_t;
constexpr Nanos kNanosPerSecond = 1'000'000'000;
// Integer division gives 8,333,333 ns.
constexpr Nanos kByteTime = kNanosPerSecond / 120;  // 10 bit times at 1200 baud
constexpr std::size_t kUnpacedChunk = 4096;
constexpr std::size_t kCommandChunk = 256;
// A tenth of a second.
constexpr Nanos kLineFaultBackoff = kNanosPerSecond / 10;

Nanos Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<Nanos>(t.tv_sec) * kNanosPerSecond + t.tv_nsec;
}

// Meant for n of zero or more: a negative n would give a negative tv_nsec, which ppoll refuses.
timespec ToTimespec(Nanos n) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(n / kNanosPerSecond);
  t.tv_nsec = static_cast<long>(n % kNanosPerSecond);
  return t;
}

// What the next byte on the line is taken from; NextSource picks it afresh each time.
enum class Source { None, Transfer, Raw, Live };

// Runs everything on one thread from the poll loop in Run. Each pass picks a source, waits until
// its next byte is due or input arrives, handles signals and commands, and then sends at most one
// chunk. Progress is held in the index members, so a transfer can interrupt the raw bytes or live
// events and they go on later from where they stopped.
class Simulator {
 public:
  // A rate of 0 is replaced by 1.0 for the event source only; options_.rate stays 0, and
  // NextSource then never picks Live. Under a hold the first arrival is not drawn here but in
  // TakeSignal.
  Simulator(const Options& options, Line line, const Memory& memory, std::vector<std::uint8_t> raw)
      : options_(options),
        line_(std::move(line)),
        events_(options.seed, options.rate > 0.0 ? options.rate : 1.0),
        memory_(memory),
        raw_(std::move(raw)),
        held_(options.hold) {
    if (!held_) nextArrival_ = Now() + static_cast<Nanos>(Interval());
    if (!options.timesFile.empty()) times_ = std::fopen(options.timesFile.c_str(), "w");
  }
  // The line is left open: Main holds its own copy of the Line with the same descriptors and
  // closes them.
  ~Simulator() {
    if (times_ != nullptr) std::fclose(times_);
  }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Runs until SIGTERM or SIGINT arrives on `signals`, or a socket line closes.
  void Run(int signals) {
    for (;;) {
      const Source source = NextSource();
      const Nanos now = Now();
      bool wantWrite = false;
      // -1 stands for no time limit: with nothing to send, only a signal or input on the line
      // wakes the loop.
      Nanos wait = -1;
      if (source != Source::None) {
        const Nanos due = DueTime(source);
        // POLLOUT is asked for only when a byte is due. A line with room is writable at once, so
        // asking earlier would make ppoll return immediately and the loop spin until the due time.
        wantWrite = due <= now;
        if (!wantWrite) wait = due - now;
      }
      std::array<pollfd, 2> fds{
          {{line_.fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
           {signals, POLLIN, 0}}};
      const timespec timeout = ToTimespec(wait);
      // A null timeout blocks without limit, so the timespec built from -1 is never passed on.
      if (ppoll(fds.data(), fds.size(), wait >= 0 ? &timeout : nullptr, nullptr) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if ((fds[1].revents & POLLIN) != 0 && !TakeSignal(signals)) return;
      if ((fds[0].revents & POLLIN) != 0 && !ReadCommands()) return;
      // The signal or commands just handled may have changed the source, for example from Live to
      // Transfer. The due time was worked out for the old one, so a changed source waits for the
      // next pass.
      if (wantWrite && (fds[0].revents & POLLOUT) != 0 && NextSource() == source) Send(source);
      if ((fds[0].revents & (POLLHUP | POLLERR)) != 0 && (fds[0].revents & POLLIN) == 0) {
        const timespec pause = ToTimespec(kLineFaultBackoff);
        nanosleep(&pause, nullptr);  // a device with a fault: do not spin
      }
    }
  }

  // The count of events sent per channel, on stdout and into the file asked for.
  // The file comes first: whoever sees the count on stdout finds it complete.
  void Report() {
    if (!options_.histogramFile.empty()) {
      std::ofstream out(options_.histogramFile, std::ios::trunc);
      for (std::size_t b = 0; b < sent_.size(); ++b)
        out << (b + 1) << ' ' << sent_[b] << '\n';
    }
    // eventsSent_ runs on across batches, so the batch's start is subtracted.
    std::printf("events sent: %" PRIu64 "\n", eventsSent_ - batchStart_);
    for (std::size_t b = 0; b < sent_.size(); ++b) {
      if (sent_[b] != 0) std::printf("channel %zu: %" PRIu64 "\n", b + 1, sent_[b]);
    }
    std::fflush(stdout);
    reported_ = true;
    eventsAtReport_ = eventsSent_;
  }

  // Lets Main skip a second, identical report at exit. A new batch from which nothing has been
  // sent yet also counts as reported.
  bool ReportIsCurrent() const { return reported_ && eventsAtReport_ == eventsSent_; }

 private:
  double Interval() { return events_.NextInterval() * kNanosPerSecond; }

  // Counts within the current batch: with a limit of 100 and batchStart_ at 100, it turns true
  // when eventsSent_ reaches 200. A limit of 0 never finishes.
  bool LiveFinished() const {
    return options_.events != 0 && eventsSent_ - batchStart_ >= options_.events;
  }

  // The order is the priority. A transfer comes before the hold test, so a read command is
  // answered even while the simulator is held; raw bytes must run out before the first live event.
  Source NextSource() const {
    if (transferring_) return Source::Transfer;
    if (held_) return Source::None;
    if (rawSent_ < raw_.size()) return Source::Raw;
    if (options_.rate > 0.0 && !LiveFinished()) return Source::Live;
    return Source::None;
  }

  // A byte may go one byte time after the last one, and a live event not before its arrival
  // either. With the last send at 0 ms, an arrival at 5 ms is due at 8.33 ms and one at 20 ms at
  // 20 ms. Unpaced, 0 is already past, so the source is due at once.
  Nanos DueTime(Source source) const {
    if (options_.unpaced) return 0;
    Nanos due = lastSend_ + kByteTime;
    if (source == Source::Live) due = std::max(due, nextArrival_);
    return due;
  }

  // SIGUSR1 ends a hold; false for SIGTERM and SIGINT.
  bool TakeSignal(int signals) {
    signalfd_siginfo info{};
    if (read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return true;
    if (info.ssi_signo != SIGUSR1) return false;
    if (held_) {
      held_ = false;
      // Counted from now, so the time spent on hold does not release a burst of events.
      nextArrival_ = Now() + static_cast<Nanos>(Interval());
    } else if (options_.batches && LiveFinished()) {
      batchStart_ = eventsSent_;  // the next batch
      sent_ = {};
      nextArrival_ = Now() + static_cast<Nanos>(Interval());
    }
    return true;
  }

  // False when the line is gone for good: a socket whose other side closed.
  bool ReadCommands() {
    std::array<std::uint8_t, kCommandChunk> input{};
    const ssize_t n = read(line_.fd, input.data(), input.size());
    // On a terminal, 0 bytes does not end the run; a negative result simply skips the loop below.
    if (n == 0 && line_.socket) return false;
    for (ssize_t i = 0; i < n; ++i)
      Command(input[static_cast<std::size_t>(i)]);
    std::fflush(stdout);
    return true;
  }

  void Command(std::uint8_t byte) {
    // The byte after 0xF5 is always a value, even if it is 0x37. The flag is a member because the
    // two bytes may arrive in separate reads. A value of 90 gives 1.50.
    if (awaitingSensitivity_) {
      awaitingSensitivity_ = false;
      sensitivity_ = byte / kSensitivitySteps;
      std::printf("CMD_SET_SENSITIVITY %u (%.2f)\n", unsigned{byte}, sensitivity_);
      return;
    }
    switch (byte) {
      case kCmdReadMemory:
        if (transferring_) {
          std::printf("CMD_READ_MEMORY stop\n");
          EndTransfer();
        } else {
          std::printf("CMD_READ_MEMORY start\n");
          // The whole stream is built at the start: 516 bytes without a dropped one, about 4.3 s
          // when paced.
          transfer_ = TransferBytes(memory_, {options_.dropByte, options_.ffffWord});
          transferSent_ = 0;
          transferring_ = true;
        }
        break;
      case kCmdSetSensitivity:
        awaitingSensitivity_ = true;
        break;
      default:
        std::printf("unknown command 0x%02X\n", unsigned{byte});
        break;
    }
  }

  // Live events resume after a transfer, not all at once for the time it took.
  void EndTransfer() {
    transferring_ = false;
    // An arrival still ahead keeps its time; one that passed during the transfer moves up to now.
    nextArrival_ = std::max(nextArrival_, Now());
  }

  // Makes one write and advances the source only by the bytes the line took, so a partial write is
  // continued on a later pass.
  void Send(Source source) {
    const std::size_t most = options_.unpaced ? kUnpacedChunk : 1;
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
    switch (source) {
      case Source::Transfer:
        bytes = transfer_.data() + transferSent_;
        count = std::min(most, transfer_.size() - transferSent_);
        break;
      case Source::Raw:
        bytes = raw_.data() + rawSent_;
        count = std::min(most, raw_.size() - rawSent_);
        break;
      case Source::Live:
        FillLive(most);
        bytes = live_.data() + liveSent_;
        count = live_.size() - liveSent_;
        break;
      case Source::None:
        return;
    }
    const ssize_t written = write(line_.fd, bytes, count);
    if (written <= 0) return;  // the line is full: poll again
    const auto n = static_cast<std::size_t>(written);
    // Set before CountLive, which writes this time to the times file.
    lastSend_ = Now();
    switch (source) {
      case Source::Transfer:
        transferSent_ += n;
        // Reached only when the last byte has gone; a second read command ends the transfer
        // earlier through Command.
        if (transferSent_ == transfer_.size()) EndTransfer();
        break;
      case Source::Raw:
        rawSent_ += n;
        break;
      case Source::Live:
        CountLive(n);
        break;
      case Source::None:
        break;
    }
  }

  // Draws the values of the next events, up to `most` and the event limit.
  void FillLive(std::size_t most) {
    // Values left over from a partial write go out first, so none is lost or drawn twice.
    if (liveSent_ < live_.size()) return;
    live_.clear();
    liveSent_ = 0;
    std::uint64_t room = most;
    if (options_.events != 0) {
      // With a limit of 10 and 7 sent, at most 3 are drawn. NextSource offers Live only below the
      // limit, so the subtraction cannot wrap.
      room = std::min<std::uint64_t>(room, options_.events - (eventsSent_ - batchStart_));
    }
    for (std::uint64_t i = 0; i < room; ++i)
      live_.push_back(events_.NextValue());
  }

  void CountLive(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      // Indexed before liveSent_ moves on below. Only bytes the line accepted are counted, not
      // those merely drawn.
      ++sent_[live_[liveSent_ + i]];
      if (times_ != nullptr) std::fprintf(times_, "%" PRId64 "\n", lastSend_);
    }
    if (times_ != nullptr) std::fflush(times_);
    liveSent_ += n;
    eventsSent_ += n;
    // Added to the previous arrival, not to the present time, so late sends do not lower the mean
    // rate. A paced write carries one event, hence one interval.
    if (!options_.unpaced) nextArrival_ += static_cast<Nanos>(Interval());
    if (LiveFinished()) Report();
  }

  Options options_;
  Line line_;
  EventSource events_;
  Memory memory_;
  std::vector<std::uint8_t> raw_;
  std::size_t rawSent_ = 0;
  std::vector<std::uint8_t> transfer_;
  std::size_t transferSent_ = 0;
  bool transferring_ = false;
  std::vector<std::uint8_t> live_;  // values drawn, sent up to liveSent_
  std::size_t liveSent_ = 0;
  bool held_;
  bool awaitingSensitivity_ = false;
  double sensitivity_ = 0.0;
  std::array<std::uint64_t, CHANNELS> sent_{};  // by byte value
  // Total of the whole run; unlike sent_, it is not cleared for a new batch.
  std::uint64_t eventsSent_ = 0;
  std::uint64_t batchStart_ = 0;  // eventsSent_ when the current batch began
  bool reported_ = false;
  std::uint64_t eventsAtReport_ = 0;
  // One byte time before zero, so the first byte is due at 0 and need not wait.
  Nanos lastSend_ = -kByteTime;
  Nanos nextArrival_ = 0;
  // Null when no times file is open.
  std::FILE* times_ = nullptr;
};

// SIGTERM, SIGINT and SIGUSR1 arrive on a descriptor; SIGPIPE is ignored.
int SignalDescriptor() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR1);
  // Blocking keeps the signals from their default action, so they stay pending for the descriptor
  // to read.
  sigprocmask(SIG_BLOCK, &set, nullptr);
  // A write to a closed socket then returns an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  return signalfd(-1, &set, SFD_CLOEXEC);
}

int Main(int argc, char** argv) {
  Options options;
  bool help = false;
  if (!ParseOptions(argc, argv, options, help)) return 2;
  if (help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  Memory memory = GeneratedMemory(options.exposure, options.rate);
  if (!options.spcFile.empty()) {
    const auto loaded = ReadSpcFile(options.spcFile);
    if (!loaded) return 2;
    memory = *loaded;
  }
  std::vector<std::uint8_t> raw;
  if (!options.rawFile.empty() && !ReadFileBytes(options.rawFile, raw)) return 2;

  // Done before the line is opened and its path printed: a signal sent from then on waits for Run,
  // and the link is still removed at exit.
  const int signals = SignalDescriptor();
  if (signals < 0) return 2;
  Line line;
  bool open = false;
  if (!options.socketPath.empty()) {
    open = ConnectSocket(options.socketPath, line);
  } else if (!options.devicePath.empty()) {
    open = OpenDevice(options.devicePath, line);
  } else {
    open = OpenPseudoTerminal(options.linkPath, line);
  }
  if (!open) {
    // Releases whatever the failed opener had already acquired.
    CloseLine(line);
    return 2;
  }
  // Must come before the first output to stdout. Line buffering lets a reader on a pipe see each
  // line as it is printed.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("%s\n", line.path.c_str());
  std::fflush(stdout);

  Simulator simulator(options, line, memory, std::move(raw));
  simulator.Run(signals);
  if (!simulator.ReportIsCurrent()) simulator.Report();
  CloseLine(line);
  return 0;
}

}  // namespace
}  // namespace sim

int main(int argc, char** argv) { return sim::Main(argc, argv); }
