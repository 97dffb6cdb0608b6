// The page's way out of a run: the core ends a run by exiting the process,
// which in a page would end the page's program for good; here it unwinds to
// the run's entry with the exit code instead.
#ifndef FWX_PROGRAMS_WEB_PAGE_EXIT_H
#define FWX_PROGRAMS_WEB_PAGE_EXIT_H

namespace web {

struct RunEnded {
  int exit_code;
};

}  // namespace web

#endif
