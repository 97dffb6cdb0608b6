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
  if (!find_modem(LoaderCommand, SELECT_LOADER_GUARD) || !transmit_loader()) return;
  wait_modem_reset();
  if (find_modem(ModemCodeCommand, SELECT_MODEM_CODE_GUARD)) transmit_modem_code();
}

}  // namespace fwx_test

#endif
