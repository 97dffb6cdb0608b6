#include "programs/web/page_screen.h"

#include <emscripten.h>

#include "platform/host/cp437.h"

namespace web {

namespace {

EM_JS(void, page_show_screen, (const char *html, const uint8_t *transcript, size_t length), {
  Module.fwxPage.showScreen(UTF8ToString(html), HEAPU8.slice(transcript, transcript + length));
});

void append_escaped(std::string &html, uint8_t c) {
  switch (c) {
    case '<': html += "&lt;"; break;
    case '>': html += "&gt;"; break;
    case '&': html += "&amp;"; break;
    case 0: html += ' '; break;
    default: html += host::cp437_glyph(c);
  }
}

}  // namespace

void PageScreen::tty_output(uint8_t c) {
  changed_ = true;
  // The bytes as fwx's standard output has them: without the CR that DOS
  // puts before a line feed.
  if (c == '\n' && !transcript_.empty() && transcript_.back() == '\r') transcript_.pop_back();
  transcript_ += char(c);
}

std::string PageScreen::html() const {
  std::string html;
  for (int row = 0; row < pc::kRows; ++row) {
    int attribute = -1;
    for (int column = 0; column < pc::kColumns; ++column) {
      const pc::Cell cell = machine_.cell(column, row);
      if (cell.attribute != attribute) {
        if (attribute >= 0) html += "</span>";
        attribute = cell.attribute;
        html += "<span class=\"f" + std::to_string(attribute & 0x0F) + " b" +
                std::to_string(attribute >> 4 & 0x07) + "\">";
      }
      append_escaped(html, cell.character);
    }
    html += "</span>\n";
  }
  return html;
}

void PageScreen::show() {
  if (!changed_) return;
  changed_ = false;
  page_show_screen(html().c_str(), reinterpret_cast<const uint8_t *>(transcript_.data()), transcript_.size());
}

}  // namespace web
