// A whole file's bytes, for comparing what the build wrote with what a
// program carries, or its text, for reading back what a program wrote; an
// unreadable file reads as empty.
#ifndef FWX_TESTS_FILE_BYTES_H
#define FWX_TESTS_FILE_BYTES_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fwx_test {

inline std::vector<uint8_t> file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fwx_test

#endif
