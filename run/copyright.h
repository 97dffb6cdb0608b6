// The maker's copyright notice, held once for the screens that show it.
#ifndef FWX_RUN_COPYRIGHT_H
#define FWX_RUN_COPYRIGHT_H

// Second banner line and row 4 of the credits screen.
extern const char CopyrightNotice[];

#endif
