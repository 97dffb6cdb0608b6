// The options only fwx on Linux has: --help (or -h), the usage text followed
// by the settings from the environment, and --version. Like the usage option
// they end the run with exit code 3, never 0, which only a verified flash
// gives. And --identify, the dry run (programs/fwx/identify.h).
#ifndef FWX_PROGRAMS_FWX_LINUX_OPTIONS_H
#define FWX_PROGRAMS_FWX_LINUX_OPTIONS_H


namespace host {

enum class LinuxOption { None, Help, Version, Identify };

// The first of them among the arguments (program name excluded).
LinuxOption linux_option(int argc, const char *const *argv);

// Writes its text on the standard output stream.
void show_linux_option(LinuxOption option);

constexpr int kLinuxOptionExitCode = 3;

}  // namespace host

#endif
