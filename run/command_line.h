// The command-line options. parse_option takes one whole argument and hands
// the text after its slash to the handler of its letter. Every handler
// returns CONTINUE to go on with the next argument, or the code that stops
// the command line at this one; the credits screen and the usage text stop it
// with STOP_OK. The options land in PortSettings and RunFlags.
#ifndef FWX_RUN_COMMAND_LINE_H
#define FWX_RUN_COMMAND_LINE_H

#include "run/status.h"

// The three letters of the credits option; the first is the option letter.
extern const char CreditsKey[4];

StatusCode parse_option(const char *argument);
StatusCode parse_address_option(const char *text);
StatusCode parse_rate_option(const char *text);
StatusCode parse_port_option(const char *text);
StatusCode parse_irq_option(const char *text);
StatusCode show_credits(const char *text);

#endif
