// A TCP relay on 127.0.0.1 that holds every byte for a fixed one-way latency
// in each direction, as a long network path does: what it reads together
// leaves together, the gaps between reads kept.
#ifndef FWX_TESTS_LATENCY_RELAY_H
#define FWX_TESTS_LATENCY_RELAY_H

#include <atomic>
#include <chrono>
#include <thread>

namespace fwx_test {

class LatencyRelay {
 public:
  // Listens at once; carries one connection to 127.0.0.1:target_port.
  LatencyRelay(int target_port, std::chrono::microseconds one_way);
  ~LatencyRelay();
  LatencyRelay(const LatencyRelay &) = delete;
  LatencyRelay &operator=(const LatencyRelay &) = delete;

  int port() const { return port_; }
  // The connection it carried has ended.
  bool done() const { return done_; }

 private:
  void carry(int target_port);

  std::chrono::microseconds one_way_;
  int port_ = 0;  // before listener_, which sets it
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace fwx_test

#endif
