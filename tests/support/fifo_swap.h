// A name that is a regular file one moment and a FIFO the next, for tests of
// loads that must never wait on a FIFO; and a guard that frees a reader caught
// waiting on one, so that a load that waits makes the test fail instead of
// hanging it. Real time and threads of their own: the swapper and the guard run
// beside the code under test. Any thread may construct and destroy them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace spectro::test {

// Makes `path` a regular file holding `content`, and from then on, until it is
// destroyed, replaces it by a FIFO and back by the file, each time by an atomic
// rename, as fast as it can. The FIFO keeps a name of its own, fifoPath().
class FifoSwapper {
 public:
  FifoSwapper(std::filesystem::path path, const std::string& content);
  ~FifoSwapper();
  FifoSwapper(const FifoSwapper&) = delete;
  FifoSwapper& operator=(const FifoSwapper&) = delete;

  const std::filesystem::path& fifoPath() const { return fifo_; }
  // Renames done so far; each put the other kind of file under the name.
  unsigned long swaps() const { return swaps_.load(); }

 private:
  void Run();

  std::filesystem::path path_;
  std::filesystem::path fifo_;
  std::filesystem::path file_;
  std::atomic<bool> stop_{false};
  std::atomic<unsigned long> swaps_{0};
  std::thread thread_;
};

// Watches for a reader stuck on the FIFO at `fifo`: when Progress() has not been
// called for `limit`, it opens the FIFO for writing (which succeeds only while
// someone holds it open for reading, a reader waiting in open(2) included),
// writes `payload` and closes it again, so that the reader gets the payload and
// then the end of the file. fired() tells whether it ever had to.
class FifoHangGuard {
 public:
  FifoHangGuard(std::filesystem::path fifo, std::string payload,
                std::chrono::milliseconds limit = std::chrono::seconds(10));
  ~FifoHangGuard();
  FifoHangGuard(const FifoHangGuard&) = delete;
  FifoHangGuard& operator=(const FifoHangGuard&) = delete;

  void Progress();
  bool fired() const { return fired_.load(); }

 private:
  void Run();

  std::filesystem::path fifo_;
  std::string payload_;
  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned long progress_ = 0;
  bool stop_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

}  // namespace spectro::test
