// The emulated PC's text screen as the page shows it: the 80 x 25 model as
// text (code page 437 as the Unicode glyphs), each run of one attribute in a
// span whose classes name its colours, so it can be selected and copied as
// text; and the bytes written as teletype output, as fwx's standard output
// would have them.
#ifndef FWX_PROGRAMS_WEB_PAGE_SCREEN_H
#define FWX_PROGRAMS_WEB_PAGE_SCREEN_H

#include <string>

#include "platform/pc/machine.h"

namespace web {

class PageScreen final : public pc::ConsoleObserver {
 public:
  explicit PageScreen(const pc::Machine &machine) : machine_(machine) {}

  void tty_output(uint8_t c) override;
  void screen_changed() override { changed_ = true; }

  // Hands the screen and the transcript to the page when they changed.
  void show();

 private:
  std::string html() const;

  const pc::Machine &machine_;
  std::string transcript_;
  bool changed_ = true;
};

}  // namespace web

#endif
