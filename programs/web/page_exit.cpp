#include "programs/web/page_exit.h"

#include "platform/host/process_exit.h"
#include "platform/platform.h"

void process_exit(int code) { throw web::RunEnded{code & 0xFF}; }

namespace host {

// No signal ends the page's program.
int ending_signal() { return 0; }

}  // namespace host
