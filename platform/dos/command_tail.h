// The command tail as DOS gives it (one line after the program's name),
// split into arguments the way DOS programs split it.
#ifndef FWX_PLATFORM_DOS_COMMAND_TAIL_H
#define FWX_PLATFORM_DOS_COMMAND_TAIL_H

// Splits text in place at blanks and tabs; a double-quoted part keeps its
// blanks and loses its quotes. Returns the count, at most capacity.
int split_command_tail(char *text, const char **arguments, int capacity);

#endif
