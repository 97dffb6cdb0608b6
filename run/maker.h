// The maker's notice, shown by both the banner and the credits screen.
#ifndef FWX_RUN_MAKER_H
#define FWX_RUN_MAKER_H

// Second banner line and row 4 of the credits screen.
extern const char CopyrightNotice[];

#endif
