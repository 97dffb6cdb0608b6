// The run's download chain as the run driver calls it, for tests and
// benchmarks that drive the core without the rest of the run.
#ifndef FWX_TESTS_DOWNLOAD_CHAIN_H
#define FWX_TESTS_DOWNLOAD_CHAIN_H

#include "protocol/handshake.h"
#include "protocol/modem_constants.h"
#include "protocol/transmission.h"

namespace fwx_test {

// Both phases, each stopping the chain when it fails; the outcome is in
// run_status.
inline void run_download_chain() {
  if (find_modem(LoaderCommand, 1) == 1 && transmit_loader() == 1 && wait_modem_reset() == 1 &&
      find_modem(ModemCodeCommand, 2) == 1) {
    transmit_modem_code();
  }
}

}  // namespace fwx_test

#endif
