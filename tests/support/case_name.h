// Names for the cases of a parameterised test, made from the words of each
// row, so that a ctest name never shows the bytes of a parameter.
#ifndef FWX_TESTS_CASE_NAME_H
#define FWX_TESTS_CASE_NAME_H

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace fwx_test {

// "country 0, platform 12" gives Country0Platform12.
inline std::string case_name(const std::string &words) {
  std::string name;
  bool word_start = true;
  for (const char c : words) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      word_start = true;
      continue;
    }
    name += word_start ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    word_start = false;
  }
  return name;
}

// The name generator for rows that carry their own `name`.
struct RowName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row> &info) const {
    return case_name(info.param.name);
  }
};

}  // namespace fwx_test

#endif
