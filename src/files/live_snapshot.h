// The live snapshot: what a running program shows, in a small file of its
// own, for viewers outside the program (`spectro_tool serve`). The program
// writes it whole, at most once a second while something changes and once
// when it stops changing; viewers only ever read it.
//
// The file, one per port, so that spectro_com1 and spectro_com2 on one PC
// never write the same one:
//   Linux:   $XDG_RUNTIME_DIR/spectro/spectro-COM1.live and spectro-COM2.live
//            (a tmpfs: no disk wear, and no fsync, since the file is worth
//            nothing after a reboot)
//   Windows: %LOCALAPPDATA%\spectro\spectro-COM1.live and spectro-COM2.live
// (not "COM2.live": on Windows any name whose part before the first point is
// COM1 to COM9 is the serial port). It is written as a new file beside the
// old one (.spectro-COM2.live.PID.new), which is then renamed over it, so
// that a reader always finds a whole snapshot.
//
// Layout, 698 bytes; every integer least significant byte first, signed ones
// in two's complement:
//   offset size  field
//     0     8    signature, the ASCII letters "SPECLIVE"
//     8     2    layout version, 1
//    10     1    the program's port: 1 (COM1) or 2 (COM2)
//    11     1    run flags: bit 0 `acquiring`, bit 1 `readoutMode`, bit 2
//                `lineError`, bit 3 `countOverflow`, bit 4 the program has
//                ended (the words are its last); bits 5 to 7 are 0
//    12     2    `exposureTarget` in seconds, signed; 0 for none
//    14     2    0 (reserved)
//    16     8    sequence number of this snapshot: 1 for the program's first,
//                one more for each one after it
//    24     8    the program's start, milliseconds since 1970-01-01 00:00 UTC
//    32     8    when this snapshot was taken, milliseconds since 1970 UTC
//    40     8    the start of the last run (measurement or read-out), seconds
//                since 1970 UTC, signed; 0 before the program's first run
//    48     8    the last receive error the program saw, seconds since 1970
//                UTC, signed; 0 for none since the program started
//    56   128    the serial device the program opened, UTF-8, padded with
//                NUL bytes (at least one): "/dev/ttyS1", "\\.\COM2"
//   184   514    the 257 words of `spectrum`, exactly as a .SPC file holds them
//                (word 0 the exposure in seconds, word c channel c)
// A reader refuses a file of another size, signature or version, with flag
// bits 5 to 7 or the reserved word set, a port other than 1 to 9, or a
// device without its NUL.
//
// The encoding is pure and allocates nothing. The file functions go through
// file_calls.h, like every file operation, on the thread that writes (the
// program's main flow; the tool's main thread).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/spectrum_format.h"

namespace spectro {

inline constexpr std::size_t LIVE_SNAPSHOT_BYTES = 698;
inline constexpr std::uint16_t LIVE_SNAPSHOT_VERSION = 1;
inline constexpr std::size_t LIVE_SNAPSHOT_DEVICE_BYTES = 128;  // the NUL included
inline constexpr std::string_view LIVE_SNAPSHOT_EXTENSION = ".live";
// The shortest time between two snapshots while something changes.
inline constexpr std::uint64_t LIVE_SNAPSHOT_INTERVAL_MS = 1000;
inline constexpr int LIVE_SNAPSHOT_LAST_PORT = 9;

// The run flags' bits.
inline constexpr std::uint8_t SNAPSHOT_ACQUIRING = 0x01;
inline constexpr std::uint8_t SNAPSHOT_READOUT_MODE = 0x02;
inline constexpr std::uint8_t SNAPSHOT_LINE_ERROR = 0x04;
inline constexpr std::uint8_t SNAPSHOT_COUNT_OVERFLOW = 0x08;
inline constexpr std::uint8_t SNAPSHOT_PROGRAM_ENDED = 0x10;
inline constexpr std::uint8_t SNAPSHOT_KNOWN_FLAGS = 0x1F;

struct LiveSnapshot {
  std::uint8_t port = 0;  // 1 or 2
  bool acquiring = false;
  bool readoutMode = false;
  bool lineError = false;
  bool countOverflow = false;
  bool programEnded = false;
  std::int16_t exposureTarget = 0;  // seconds, 0 for none
  std::uint64_t sequence = 0;
  std::int64_t programStartMs = 0;
  std::int64_t takenMs = 0;
  std::int64_t runStartSeconds = 0;                       // 0: no run yet
  std::int64_t lastLineErrorSeconds = 0;                  // 0: none
  std::array<char, LIVE_SNAPSHOT_DEVICE_BYTES> device{};  // NUL-padded
  SpectrumWords words{};

  friend bool operator==(const LiveSnapshot&, const LiveSnapshot&) = default;
};

using LiveSnapshotBytes = std::array<std::uint8_t, LIVE_SNAPSHOT_BYTES>;

// The device's name into the snapshot, cut at a whole UTF-8 character so that
// it fits with its NUL; and back out, up to the NUL.
void SetSnapshotDevice(LiveSnapshot& snapshot, std::string_view device);
std::string_view SnapshotDevice(const LiveSnapshot& snapshot);

LiveSnapshotBytes EncodeLiveSnapshot(const LiveSnapshot& snapshot);
// False, with the reason in `problem` ("not a live snapshot: ..."), for bytes
// that are not a snapshot of this layout; `snapshot` is then left alone.
bool DecodeLiveSnapshot(std::span<const std::uint8_t> bytes, LiveSnapshot& snapshot,
                        std::string& problem);

// The file name of port `port`'s snapshot: "spectro-COM2.live".
std::string LiveSnapshotName(int port);
// Where port `port`'s snapshot goes on this machine (see above); none when
// the platform's variable is not set or not an absolute path, and then
// `problem` says which.
std::optional<std::filesystem::path> LiveSnapshotPath(int port, std::string& problem);

// A snapshot file made ready for writing: its folder exists, and the names
// are worked out once, so that each write allocates nothing.
struct LiveSnapshotFile {
  std::string target;     // UTF-8, for the file calls
  std::string temporary;  // the new file beside it, named after this process
};

// Gets `path`'s folder ready (made, private to the user, when it is missing)
// and the names. False, with the reason in `problem`, when the folder cannot
// be made.
bool PrepareLiveSnapshotFile(const std::filesystem::path& path, LiveSnapshotFile& file,
                             std::string& problem);
// Writes `snapshot` whole: a new file, written and closed, then renamed over
// the old one. No fsync: the folder is a tmpfs on Linux, and a snapshot is
// worth nothing after a crash. False, with errno, when any step failed; then
// the old file is left as it was and the new one is removed.
bool WriteLiveSnapshot(const LiveSnapshotFile& file, const LiveSnapshot& snapshot);

}  // namespace spectro
