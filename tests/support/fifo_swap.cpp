#include "support/fifo_swap.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace spectro::test {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFifoMode = S_IRUSR | S_IWUSR;
// How often the guard looks again once it has had to free a reader: a faulty
// load may wait on the FIFO more than once.
constexpr std::chrono::milliseconds kAfterFiring(10);

fs::path Beside(const fs::path& path, const char* suffix) {
  return path.parent_path() / (path.filename().string() + suffix);
}

}  // namespace

FifoSwapper::FifoSwapper(fs::path path, const std::string& content)
    : path_(std::move(path)), fifo_(Beside(path_, ".fifo")), file_(Beside(path_, ".file")) {
  {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + file_.string());
  }
  if (mkfifo(fifo_.c_str(), kFifoMode) != 0) throw std::runtime_error("no FIFO " + fifo_.string());
  if (link(file_.c_str(), path_.c_str()) != 0) throw std::runtime_error("no " + path_.string());
  thread_ = std::thread([this] { Run(); });
}

FifoSwapper::~FifoSwapper() {
  stop_ = true;
  thread_.join();
}

void FifoSwapper::Run() {
  const fs::path next = Beside(path_, ".next");
  while (!stop_) {
    for (const fs::path* held : {&fifo_, &file_}) {
      unlink(next.c_str());
      if (link(held->c_str(), next.c_str()) == 0 && rename(next.c_str(), path_.c_str()) == 0) {
        ++swaps_;
      }
    }
  }
}

FifoHangGuard::FifoHangGuard(fs::path fifo, std::string payload, std::chrono::milliseconds limit)
    : fifo_(std::move(fifo)), payload_(std::move(payload)), limit_(limit) {
  thread_ = std::thread([this] { Run(); });
}

FifoHangGuard::~FifoHangGuard() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void FifoHangGuard::Progress() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++progress_;
  }
  changed_.notify_all();
}

void FifoHangGuard::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  unsigned long seen = progress_;
  while (!stop_) {
    const auto wait = fired_ ? kAfterFiring : limit_;
    if (changed_.wait_for(lock, wait, [&] { return stop_ || progress_ != seen; })) {
      seen = progress_;
      continue;
    }
    lock.unlock();
    // Succeeds only while a reader holds the FIFO open: one is stuck on it.
    const int fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      fired_ = true;
      static_cast<void>(write(fd, payload_.data(), payload_.size()));
      close(fd);
    }
    lock.lock();
  }
}

}  // namespace spectro::test
