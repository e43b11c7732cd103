#pragma once
// A pseudo-terminal for serial tests: the test holds the master end and plays the device;
// the port under test opens the slave path.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) == 0) slave_path_ = name;
  }
  ~PtyPair() { CloseMaster(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool Ok() const { return master_ >= 0 && !slave_path_.empty(); }
  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  bool Send(const std::vector<std::uint8_t>& bytes) const {
    return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // What the port wrote: reads until n bytes came or the deadline passed.
  std::vector<std::uint8_t> Receive(std::size_t n, std::chrono::milliseconds deadline) const {
    std::vector<std::uint8_t> got;
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (got.size() < n) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      std::uint8_t chunk[256];
      const ssize_t k = ::read(master_, chunk, std::min(sizeof chunk, n - got.size()));
      if (k <= 0) break;
      got.insert(got.end(), chunk, chunk + k);
    }
    return got;
  }

 private:
  int master_ = -1;
  std::string slave_path_;
};
