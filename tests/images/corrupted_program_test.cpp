// The real program with one byte of a carried image changed in its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/images/carried_images.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"

namespace {

using fwx_test::file_bytes;

const char kCorrupted[] = "  ERROR(30) Modem code is corrupted\nProgram terminated\n";
const char kUnknownParameter[] = "  ERROR(04) Unknown parameter in command line\n";

// Counts matches of [first, last) in haystack, overlapping ones included, because the search
// resumes one byte after each match's start. `where` ends up with the last match's position, so it
// identifies the run only when the count is 1, and it stays untouched when nothing matches.
size_t occurrences(const Bytes &haystack, Bytes::const_iterator first, Bytes::const_iterator last,
                   size_t *where) {
  size_t count = 0;
  for (auto at = haystack.begin(); (at = std::search(at, haystack.end(), first, last)) != haystack.end(); ++at) {
    *where = size_t(at - haystack.begin());
    ++count;
  }
  return count;
}

// A copy of the program in which one byte of `image` is flipped: the middle
// of a 32-byte run of the image that occurs once in the program's file.
std::string program_with_flipped_byte(const Bytes &image, const std::string &name) {
  Bytes program = file_bytes(FWX_PROGRAM);
  // Tries runs from the middle of the image onwards, 101 bytes apart, until one is unique. A run
  // spanning two chunks that are not adjacent in the program is simply not found, and the next is
  // tried.
  for (size_t start = image.size() / 2; start + 32 <= image.size(); start += 101) {
    size_t where = 0;
    auto first = image.begin() + ptrdiff_t(start);
    // With a second copy in the file, the flip might land in bytes that are not the carried image.
    if (occurrences(program, first, first + 32, &where) != 1) continue;
    // XOR with 0xFF inverts all eight bits, so the byte is sure to differ from the original.
    program[where + 16] ^= 0xFF;
    std::string path = fwx_test::scratch_directory() + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is fully written
    // before it is run.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(program.data()),
                                                std::streamsize(program.size()));
    // A file created through ofstream has no execute permission, and the copy must be runnable.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
  ADD_FAILURE() << "no run of the image occurs once in the program";
  // ADD_FAILURE does not stop the test, so the caller still needs a path that can be run.
  return FWX_PROGRAM;
}

fwx_test::ProgramRun run(const std::string &program, const std::vector<std::string> &arguments) {
  fwx_test::ProgramOptions options;
  options.environment["FWX_CLOCK"] = "virtual";
  return fwx_test::run_program(program, arguments, options);
}

bool ends_with(const std::string &text, const std::string &tail) {
  // The size check comes first because the unsigned subtraction would wrap for a text shorter than
  // the tail.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(CorruptedProgram, ModemCodeByteStopsEveryRunWithCode30) {
  std::string program = program_with_flipped_byte(modem_code_bytes(), "fwx-bad-code");
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;  // what the output ends with
    bool whole;        // the tail is all of it
  };
  const Case cases[] = {
      {{"/q"}, kCorrupted, true},
      {{"/?"}, std::string(" OK\n") + kCorrupted, false},
      {{}, std::string("Validation sequence started...\n") + kCorrupted, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments[0]);
    fwx_test::ProgramRun r = run(program, c.arguments);
    EXPECT_EQ(r.exit_code, 30);
    if (c.whole) {
      EXPECT_EQ(r.output, c.tail);
    } else {
      EXPECT_TRUE(ends_with(r.output, c.tail)) << r.output;
    }
    EXPECT_EQ(r.output.find("(Y/N)"), std::string::npos) << "no prompt";
    EXPECT_EQ(r.output.find("passed"), std::string::npos);
  }
}

TEST(CorruptedProgram, LoaderByteGoesUnnoticedAtStart) {
  std::string program = program_with_flipped_byte(loader_bytes(), "fwx-bad-loader");
  fwx_test::ProgramRun r = run(program, {"/x"});
  EXPECT_EQ(r.exit_code, 4);
  // One unknown argument is expected to print the message twice, with nothing about corruption.
  EXPECT_EQ(r.output, std::string(kUnknownParameter) + kUnknownParameter);
}

}  // namespace
