// The tests' latency relay as a program, for latency_margin.sh:
// bench_latency_relay TARGET_PORT ONE_WAY_MS prints the port it listens on,
// carries one connection and ends with it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/latency_relay.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_latency_relay TARGET_PORT ONE_WAY_MS\n");
    return 2;
  }
  fwx_test::LatencyRelay relay(std::atoi(argv[1]),
                               std::chrono::microseconds(long(std::atof(argv[2]) * 1000)));
  std::printf("%d\n", relay.port());
  std::fflush(stdout);
  // The relay's thread ends with its connection; the destructor waits for it.
  while (!relay.done()) usleep(50000);
}
