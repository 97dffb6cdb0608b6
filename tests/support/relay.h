// Carries bytes both ways between two descriptors on a thread of its own, as
// a cable or a proxy between a program and its peer would, and keeps what
// came from each end.
#ifndef FWX_TESTS_RELAY_H
#define FWX_TESTS_RELAY_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

namespace fwx_test {

class Relay {
 public:
  struct End {
    int fd = -1;
    // A listening socket: the relay carries the one connection it accepts.
    bool listening = false;
  };
  static constexpr size_t kNoCut = std::numeric_limits<size_t>::max();

  // Takes both descriptors and closes them when it goes. It carries until
  // an end closes, or, with `cut_after`, until that many bytes have come
  // from end 0, which it then closes: the line is lost, as when a cable is
  // pulled in mid-run.
  Relay(End end0, End end1, size_t cut_after = kNoCut);
  // Stops carrying; both ends then see a hang-up.
  ~Relay();
  Relay(const Relay &) = delete;
  Relay &operator=(const Relay &) = delete;

  // What end `i` has sent so far, once all of it is carried: the relay has
  // stopped, or nothing waits at that end twice, 20 ms apart (the kernel
  // hands a pty's bytes over a moment after the write).
  std::string sent_from(int i);
  // When the cut was made; the far past if it was not.
  std::chrono::steady_clock::time_point cut_at();

 private:
  void carry();
  bool accept_on(End &end);

  End ends_[2];
  const size_t cut_after_;
  std::string sent_[2];
  std::mutex mutex_;  // over sent_, the reads that fill it, the descriptors and cut_at_
  std::atomic<bool> stop_{false}, stopped_{false};
  std::chrono::steady_clock::time_point cut_at_{};
  std::thread thread_;
};

}  // namespace fwx_test

#endif
