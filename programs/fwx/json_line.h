// A JSON object built key by key, for one line of a JSON Lines file: no
// library, only what the run report needs. Strings are escaped so that any
// bytes give valid JSON; what is not UTF-8 becomes U+FFFD.
#ifndef FWX_PROGRAMS_FWX_JSON_LINE_H
#define FWX_PROGRAMS_FWX_JSON_LINE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class JsonObject {
 public:
  JsonObject &text(std::string_view key, std::string_view value);
  JsonObject &number(std::string_view key, int64_t value);
  // With `decimals` digits after the point.
  JsonObject &number(std::string_view key, double value, int decimals);
  JsonObject &flag(std::string_view key, bool value);
  JsonObject &null(std::string_view key);
  JsonObject &numbers(std::string_view key, const std::vector<int64_t> &values);
  JsonObject &object(std::string_view key, const JsonObject &value);

  // "{...}", without a line break.
  std::string str() const { return "{" + members_ + "}"; }

 private:
  JsonObject &member(std::string_view key, std::string_view json);

  std::string members_;
};

// `value` as a JSON string, quotes included.
std::string json_string(std::string_view value);

}  // namespace host

#endif
