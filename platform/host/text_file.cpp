// Text files as DOS reads them in text mode: CR dropped, Ctrl-Z is the end.
#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace {

struct OpenFile {
  std::FILE *stream = nullptr;
  bool ended = false;  // Ctrl-Z seen: nothing after it is read
};

std::vector<OpenFile> &open_files() {
  static std::vector<OpenFile> files;
  return files;
}

OpenFile *find(TextFile file) {
  auto &files = open_files();
  if (file < 0 || size_t(file) >= files.size() || !files[size_t(file)].stream) return nullptr;
  return &files[size_t(file)];
}

}  // namespace

TextFile file_open_text(const char *name) {
  std::FILE *stream = std::fopen(name, "r");
  if (!stream) return -1;
  auto &files = open_files();
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i].stream) {
      files[i] = {stream, false};
      return TextFile(i);
    }
  }
  files.push_back({stream, false});
  return TextFile(files.size() - 1);
}

size_t file_read_line(TextFile file, char *buffer, size_t size) {
  if (size == 0) return 0;
  buffer[0] = '\0';
  OpenFile *open = find(file);
  if (!open || open->ended) return 0;
  size_t count = 0;
  while (count + 1 < size) {
    const int c = std::fgetc(open->stream);
    if (c == EOF) break;
    if (c == 0x1A) {
      open->ended = true;
      break;
    }
    if (c == '\r') continue;
    buffer[count++] = char(c);
    if (c == '\n') break;
  }
  buffer[count] = '\0';
  return count;
}

void file_close(TextFile file) {
  OpenFile *open = find(file);
  if (!open) return;
  std::fclose(open->stream);
  *open = {};
}
