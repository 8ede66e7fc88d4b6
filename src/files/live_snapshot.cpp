#include "files/live_snapshot.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/file_calls.h"
#include "files/file_stream.h"
#include "files/file_system.h"
#include "files/live_snapshot_place.h"

namespace spectro {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSignature = "SPECLIVE";
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kPortAt = 10;
constexpr std::size_t kFlagsAt = 11;
constexpr std::size_t kTargetAt = 12;
constexpr std::size_t kReservedAt = 14;
constexpr std::size_t kSequenceAt = 16;
constexpr std::size_t kProgramStartAt = 24;
constexpr std::size_t kTakenAt = 32;
constexpr std::size_t kRunStartAt = 40;
constexpr std::size_t kLineErrorAt = 48;
constexpr std::size_t kDeviceAt = 56;
constexpr std::size_t kWordsAt = kDeviceAt + LIVE_SNAPSHOT_DEVICE_BYTES;  // 184
static_assert(kWordsAt + SPC_FILE_BYTES == LIVE_SNAPSHOT_BYTES);

constexpr unsigned kBitsPerByte = 8;
constexpr unsigned kByteMask = 0xFF;
constexpr std::uint8_t kUtf8ContinuationMask = 0xC0;
constexpr std::uint8_t kUtf8Continuation = 0x80;

// Least significant byte first, whatever the host's byte order.
void PutUnsigned(LiveSnapshotBytes& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value & kByteMask);
    value >>= kBitsPerByte;
  }
}

std::uint64_t GetUnsigned(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = size; i > 0; --i)
    value = value << kBitsPerByte | bytes[at + i - 1];
  return value;
}

// Two's complement, as the layout stores signed numbers.
std::int64_t GetSigned64(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int64_t>(GetUnsigned(bytes, at, sizeof(std::int64_t)));
}

std::uint8_t FlagsOf(const LiveSnapshot& snapshot) {
  std::uint8_t flags = 0;
  if (snapshot.acquiring) flags |= SNAPSHOT_ACQUIRING;
  if (snapshot.readoutMode) flags |= SNAPSHOT_READOUT_MODE;
  if (snapshot.lineError) flags |= SNAPSHOT_LINE_ERROR;
  if (snapshot.countOverflow) flags |= SNAPSHOT_COUNT_OVERFLOW;
  if (snapshot.programEnded) flags |= SNAPSHOT_PROGRAM_ENDED;
  return flags;
}

bool Refuse(std::string& problem, const std::string& why) {
  problem = "not a live snapshot: " + why;
  return false;
}

void RemoveNew(const LiveSnapshotFile& file) {
  const int error = errno;
  file_calls::RemoveFile(file.temporary.c_str());
  errno = error;
}

// The new file, created exclusively; one left by an earlier process of the
// same number is removed first.
int CreateNew(const LiveSnapshotFile& file) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL;
  int fd = file_calls::OpenFile(file.temporary.c_str(), kFlags, LIVE_SNAPSHOT_FILE_MODE);
  if (fd < 0 && errno == EEXIST) {
    file_calls::RemoveFile(file.temporary.c_str());
    fd = file_calls::OpenFile(file.temporary.c_str(), kFlags, LIVE_SNAPSHOT_FILE_MODE);
  }
  return fd;
}

}  // namespace

void SetSnapshotDevice(LiveSnapshot& snapshot, std::string_view device) {
  std::size_t size = std::min(device.size(), LIVE_SNAPSHOT_DEVICE_BYTES - 1);
  // Not in the middle of a character: back to the start of the one cut.
  if (size < device.size()) {
    while (size > 0 &&
           (static_cast<std::uint8_t>(device[size]) & kUtf8ContinuationMask) == kUtf8Continuation)
      --size;
  }
  snapshot.device.fill('\0');
  std::copy_n(device.begin(), size, snapshot.device.begin());
}

std::string_view SnapshotDevice(const LiveSnapshot& snapshot) {
  const std::string_view all(snapshot.device.data(), snapshot.device.size());
  return all.substr(0, all.find('\0'));
}

LiveSnapshotBytes EncodeLiveSnapshot(const LiveSnapshot& snapshot) {
  LiveSnapshotBytes bytes{};
  std::copy(kSignature.begin(), kSignature.end(), bytes.begin());
  PutUnsigned(bytes, kVersionAt, LIVE_SNAPSHOT_VERSION, 2);
  bytes[kPortAt] = snapshot.port;
  bytes[kFlagsAt] = FlagsOf(snapshot);
  PutUnsigned(bytes, kTargetAt, static_cast<std::uint16_t>(snapshot.exposureTarget), 2);
  PutUnsigned(bytes, kReservedAt, 0, 2);
  PutUnsigned(bytes, kSequenceAt, snapshot.sequence, 8);
  PutUnsigned(bytes, kProgramStartAt, static_cast<std::uint64_t>(snapshot.programStartMs), 8);
  PutUnsigned(bytes, kTakenAt, static_cast<std::uint64_t>(snapshot.takenMs), 8);
  PutUnsigned(bytes, kRunStartAt, static_cast<std::uint64_t>(snapshot.runStartSeconds), 8);
  PutUnsigned(bytes, kLineErrorAt, static_cast<std::uint64_t>(snapshot.lastLineErrorSeconds), 8);
  // The last byte stays NUL whatever the array holds.
  for (std::size_t i = 0; i + 1 < LIVE_SNAPSHOT_DEVICE_BYTES; ++i)
    bytes[kDeviceAt + i] = static_cast<std::uint8_t>(snapshot.device[i]);
  const SpcBytes words = EncodeSpc(snapshot.words);
  std::copy(words.begin(), words.end(), bytes.begin() + kWordsAt);
  return bytes;
}

bool DecodeLiveSnapshot(std::span<const std::uint8_t> bytes, LiveSnapshot& snapshot,
                        std::string& problem) {
  if (bytes.size() != LIVE_SNAPSHOT_BYTES) {
    return Refuse(problem, std::to_string(bytes.size()) + " bytes, not " +
                               std::to_string(LIVE_SNAPSHOT_BYTES));
  }
  if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
    return Refuse(problem, "no SPECLIVE signature");
  const std::uint64_t version = GetUnsigned(bytes, kVersionAt, 2);
  if (version != LIVE_SNAPSHOT_VERSION) {
    return Refuse(problem, "layout version " + std::to_string(version) + ", this one reads " +
                               std::to_string(LIVE_SNAPSHOT_VERSION));
  }
  const std::uint8_t port = bytes[kPortAt];
  if (port < 1 || port > LIVE_SNAPSHOT_LAST_PORT)
    return Refuse(problem, "port " + std::to_string(port));
  const std::uint8_t flags = bytes[kFlagsAt];
  if ((flags & ~SNAPSHOT_KNOWN_FLAGS) != 0 || GetUnsigned(bytes, kReservedAt, 2) != 0)
    return Refuse(problem, "unknown flags");
  const auto device = bytes.subspan(kDeviceAt, LIVE_SNAPSHOT_DEVICE_BYTES);
  if (std::find(device.begin(), device.end(), std::uint8_t{0}) == device.end())
    return Refuse(problem, "the device's name has no end");

  LiveSnapshot decoded;
  decoded.port = port;
  decoded.acquiring = (flags & SNAPSHOT_ACQUIRING) != 0;
  decoded.readoutMode = (flags & SNAPSHOT_READOUT_MODE) != 0;
  decoded.lineError = (flags & SNAPSHOT_LINE_ERROR) != 0;
  decoded.countOverflow = (flags & SNAPSHOT_COUNT_OVERFLOW) != 0;
  decoded.programEnded = (flags & SNAPSHOT_PROGRAM_ENDED) != 0;
  decoded.exposureTarget = static_cast<std::int16_t>(GetUnsigned(bytes, kTargetAt, 2));
  decoded.sequence = GetUnsigned(bytes, kSequenceAt, 8);
  decoded.programStartMs = GetSigned64(bytes, kProgramStartAt);
  decoded.takenMs = GetSigned64(bytes, kTakenAt);
  decoded.runStartSeconds = GetSigned64(bytes, kRunStartAt);
  decoded.lastLineErrorSeconds = GetSigned64(bytes, kLineErrorAt);
  for (std::size_t i = 0; i < LIVE_SNAPSHOT_DEVICE_BYTES; ++i)
    decoded.device[i] = static_cast<char>(device[i]);
  // Whatever follows the name's NUL is not part of it.
  std::fill(decoded.device.begin() + static_cast<std::ptrdiff_t>(SnapshotDevice(decoded).size()),
            decoded.device.end(), '\0');
  SpcBytes words{};
  std::copy_n(bytes.begin() + kWordsAt, SPC_FILE_BYTES, words.begin());
  decoded.words = DecodeSpc(words);
  snapshot = decoded;
  return true;
}

std::string LiveSnapshotName(int port) {
  return "spectro-COM" + std::to_string(port) + std::string(LIVE_SNAPSHOT_EXTENSION);
}

std::optional<fs::path> LiveSnapshotPath(int port, std::string& problem) {
  const std::optional<fs::path> folder = LiveSnapshotFolder(problem);
  if (!folder) return std::nullopt;
  return *folder / PathFromText(LiveSnapshotName(port));
}

bool PrepareLiveSnapshotFile(const fs::path& path, LiveSnapshotFile& file, std::string& problem) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!MakeLiveSnapshotFolder(folder, problem)) return false;
  const std::string name =
      "." + PathText(path.filename()) + "." + std::to_string(ProcessNumber()) + ".new";
  file.target = PathText(path);
  file.temporary = PathText(folder / PathFromText(name));
  return true;
}

bool WriteLiveSnapshot(const LiveSnapshotFile& file, const LiveSnapshot& snapshot) {
  const LiveSnapshotBytes bytes = EncodeLiveSnapshot(snapshot);
  const int fd = CreateNew(file);
  if (fd < 0) return false;
  const bool written = WriteBlock(fd, bytes.data(), bytes.size());
  const int writeError = errno;
  const bool closed = file_calls::CloseFile(fd) == 0;
  if (!written || !closed) {
    if (!written) errno = writeError;
    RemoveNew(file);
    return false;
  }
  if (file_calls::RenameFile(file.temporary.c_str(), file.target.c_str()) != 0) {
    RemoveNew(file);
    return false;
  }
  return true;
}

}  // namespace spectro
