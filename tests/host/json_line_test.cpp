// The report's JSON writer: every string it is given comes out as valid JSON
// that reads back as the same text (or U+FFFD where the bytes are not UTF-8).
#include "programs/fwx/json_line.h"

#include <gtest/gtest.h>

#include "tests/support/json_reader.h"

namespace {

using host::JsonObject;

TEST(JsonLine, StringsAreEscapedAndReadBack) {
  // json is the exact text expected, quotes included. read_back differs from value only in the
  // last four rows, where each byte outside valid UTF-8 becomes a U+FFFD of its own: the cut
  // sequence E2 82 gives two, the surrogate ED A0 80 three.
  const struct {
    std::string value, json, read_back;
  } rows[] = {
      {"plain", R"("plain")", "plain"},
      {"", R"("")", ""},
      {"a\"b\\c", R"("a\"b\\c")", "a\"b\\c"},
      {"line\nreturn\rtab\t", R"("line\nreturn\rtab\t")", "line\nreturn\rtab\t"},
      {std::string("nul\0bell\x07" "esc\x1b", 13), R"("nul\u0000bell\u0007esc\u001b")",
       std::string("nul\0bell\x07" "esc\x1b", 13)},
      {"\x7f/", "\"\x7f/\"", "\x7f/"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa1", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa1\"",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa1"},
      // not UTF-8: a Latin-1 byte, a cut sequence, an overlong slash, a surrogate
      {"caf\xe9", R"("caf\ufffd")", "caf\xef\xbf\xbd"},
      {"\xe2\x82", R"("\ufffd\ufffd")", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xc0\xaf", R"("\ufffd\ufffd")", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(host::json_string(row.value), row.json) << row.json;
    // The value travels as the member of a small object because the reader returns members by key.
    // This second check is independent of the escapes chosen: it asks only that the text survives.
    const auto flat = fwx_test::JsonReader(JsonObject().text("k", row.value).str()).read();
    ASSERT_TRUE(flat) << row.json;
    EXPECT_EQ(flat->at("k"), row.read_back) << row.json;
  }
}

TEST(JsonLine, AnObjectOfEveryKindOfValue) {
  // The second argument of number is the count of decimals, so 1.23456 with 3 comes out as 1.235.
  // JSON has no NaN, so 0.0 / 0.0 must come out as null.
  const std::string line = JsonObject()
                               .number("n", int64_t(-42))
                               .number("s", 1.23456, 3)
                               .number("nan", 0.0 / 0.0, 3)
                               .flag("yes", true)
                               .null("none")
                               .numbers("bytes", {226, 13, 0, 7})
                               .numbers("empty", {})
                               .object("inner", JsonObject().text("k\"ey", "v"))
                               .object("nothing", JsonObject())
                               .str();
  // Members stand in the order of the calls, without spaces, and empty lists and objects are still
  // written.
  EXPECT_EQ(line, R"({"n":-42,"s":1.235,"nan":null,"yes":true,"none":null,"bytes":[226,13,0,7],)"
                  R"("empty":[],"inner":{"k\"ey":"v"},"nothing":{}})");
  const auto flat = fwx_test::JsonReader(line).read();
  ASSERT_TRUE(flat);
  // The reader flattens nested values into dotted paths: bytes.3 is the element at index 3,
  // counted from 0, and a quote in a key is unescaped in the path.
  EXPECT_EQ(flat->at("bytes.3"), "7");
  EXPECT_EQ(flat->at("inner.k\"ey"), "v");
}

}  // namespace
