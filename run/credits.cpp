#include "platform/platform.h"
#include "run/ascii.h"
#include "run/command_line.h"
#include "run/copyright.h"

namespace {

struct CreditsLine {
  uint8_t row;
  uint8_t column;
  uint8_t attribute;
  const char *text;
  const char *name;
};

const CreditsLine CreditsScreen[7] = {
    {1, 20, 0x5B, "Kelvane Modem Software Downloader", 0},
    {2, 33, 0x4F, " Version " FWX_VERSION " ", 0},
    {4, 8, 0x0F, CopyrightNotice, 0},
    {7, 8, 0x0E, "Design, Coding, and the ubiquitous question 'WHY'      : ", "Maren Halvorsen"},
    {9, 8, 0x02, "System level coding and the obligitory answer 'BECAUSE': ", "Tobias Acker"},
    {11, 8, 0x0C, "Middle Management, vision, and focus provided by       : ", "Ines Okonkwo"},
    {25, 2, 0x0F, "Hit any key...", 0},
};

}  // namespace

StatusCode show_credits(const char *text) {
  for (int i = 0; i < 3; ++i) {
    // A shorter argument ends at its terminator, which never matches a letter.
    if (ascii_upper(text[i]) != CreditsKey[i]) return STOP_OK;
  }
  con_set_background(0);
  con_clear();
  for (const CreditsLine &line : CreditsScreen) {
    // The table holds the row first, but con_goto takes the column first.
    con_goto(line.column, line.row);
    con_set_attribute(line.attribute);
    con_write(line.text);
    // Lines without a name hold a null pointer here.
    if (line.name) con_write(line.name);
  }
  con_read_key();
  con_reset();
  con_clear();
  return STOP_OK;
}
