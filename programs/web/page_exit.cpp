#include "programs/web/page_exit.h"

#include "platform/host/process_exit.h"
#include "platform/platform.h"
#include "programs/fwx/failure_reason.h"

void process_exit(int code) { throw web::RunEnded{code & 0xFF}; }

namespace host {

// No signal ends the page's program, and none is named.
int ending_signal() { return 0; }
std::string signal_name(int signal_number) { return "signal " + std::to_string(signal_number); }

}  // namespace host
