// Text files through the C library, any number open at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/text_line.h"

namespace {

struct OpenFile {
  std::FILE *stream = nullptr;
  bool ended = false;  // at the end or past a Ctrl-Z: nothing more is read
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

// Only a regular file ends: a FIFO without a writer would block the open for
// ever and a device such as /dev/zero would never run out. Opened without
// waiting, then looked at, so nothing can be swapped in between.
std::FILE *open_regular_file(const char *name) {
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A missing file is the common case; one that is there but cannot be read
  // (no permission, a link loop) would otherwise be skipped without a word.
  if (fd < 0 && errno != ENOENT) std::fprintf(stderr, "fwx: %s: %s; skipped\n", name, std::strerror(errno));
  if (fd < 0) return nullptr;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    std::fprintf(stderr, "fwx: %s is not a regular file; skipped\n", name);
    close(fd);
    return nullptr;
  }
  std::FILE *stream = fdopen(fd, "r");
  if (!stream) close(fd);
  return stream;
}

}  // namespace

TextFile file_open_text(const char *name) {
  std::FILE *stream = open_regular_file(name);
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
  OpenFile *open = find(file);
  bool not_open = true;  // reads as a file already ended
  bool &ended = open ? open->ended : not_open;
  // fgetc's EOF is -1, the end read_text_line expects.
  return read_text_line([open] { return std::fgetc(open->stream); }, ended, buffer, size);
}

void file_close(TextFile file) {
  OpenFile *open = find(file);
  if (!open) return;
  std::fclose(open->stream);
  *open = {};
}
