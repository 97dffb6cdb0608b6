#include "programs/web/page_exit.h"

#include "platform/platform.h"

void process_exit(int code) { throw web::RunEnded{code & 0xFF}; }
