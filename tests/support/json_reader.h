// Reads one JSON value into a flat map for tests: "a.b" for a member of a
// member, "a.0" for an element, each leaf as its JSON text (strings
// unescaped). Strict: anything that is not JSON fails the whole read.
#ifndef FWX_TESTS_SUPPORT_JSON_READER_H
#define FWX_TESTS_SUPPORT_JSON_READER_H

#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fwx_test {

using FlatJson = std::map<std::string, std::string>;

// Recursive descent over the text with one cursor, at_, which the helpers move forward and never
// back. value() looks at the first character to choose a kind, and for a container calls itself
// with the path that join() extends, so leaves at any depth land in the same map. A false return
// can leave the cursor and the map half way, which is why read() then drops the map. The text is
// borrowed and must outlive the reader, and since at_ is not reset, one reader serves one read.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Nothing when the text is not exactly one JSON value.
  std::optional<FlatJson> read() {
    FlatJson flat;
    // A bare leaf at the top has no path, so it is stored under the empty key.
    if (!value("", flat)) return std::nullopt;
    blanks();
    // Blanks may trail the value, but anything else, such as a second value, fails the read.
    if (at_ != text_.size()) return std::nullopt;
    return flat;
  }

 private:
  void blanks() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) ++at_;
  }
  // Skips blanks before looking, so callers need not; when the character differs, only the blanks
  // are consumed.
  bool take(char c) {
    blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  static std::string join(const std::string &path, const std::string &key) {
    return path.empty() ? key : path + "." + key;
  }
  // Encodes in one, two or three bytes, which is enough for the four hex digits of an escape: 0xE9
  // becomes C3 A9.
  static void put_utf8(std::string &out, uint32_t code) {
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | code >> 6);
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xE0 | code >> 12);
      out += char(0x80 | (code >> 6 & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  bool string(std::string &out) {
    if (!take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // Control characters must come escaped, so a raw tab or line break inside a string fails.
      if (uint8_t(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      // The two strings run in parallel: the escape letter found at index i of the first stands
      // for the character at index i of the second.
      const std::string_view simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
      if (const size_t i = simple.find(e); i != std::string_view::npos) {
        out += meaning[i];
      } else if (e == 'u' && at_ + 4 <= text_.size()) {
        uint32_t code = 0;
        for (int k = 0; k < 4; ++k) {
          const char h = text_[at_++];
          if (!std::isxdigit(uint8_t(h))) return false;
          // Setting bit 0x20 folds upper case to lower, so 'F' and 'f' both give 15.
          code = code * 16 + uint32_t(std::isdigit(uint8_t(h)) ? h - '0' : (h | 0x20) - 'a' + 10);
        }
        put_utf8(out, code);  // the writer never needs surrogate pairs
      } else {
        return false;
      }
    }
    return false;
  }
  bool value(const std::string &path, FlatJson &flat) {
    blanks();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      // An empty object or array succeeds without leaving an entry, so the map cannot tell it from
      // an absent one.
      if (take('}')) return true;
      do {
        std::string key;
        // A comma must be followed by another member, so {"a":1,} fails here at the closing brace.
        // A repeated key overwrites the earlier leaf.
        if (!string(key) || !take(':') || !value(join(path, key), flat)) return false;
      } while (take(','));
      return take('}');
    }
    if (c == '[') {
      ++at_;
      if (take(']')) return true;
      int index = 0;
      do {
        // Elements are numbered from 0 at each level: [[7,8]] gives "0.0" as 7 and "0.1" as 8.
        if (!value(join(path, std::to_string(index++)), flat)) return false;
      } while (take(','));
      return take(']');
    }
    if (c == '"') {
      std::string text;
      if (!string(text)) return false;
      flat[path] = text;
      return true;
    }
    for (const std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(at_, word.size()) == word) {
        at_ += word.size();
        flat[path] = std::string(word);
        return true;
      }
    }
    const size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const size_t digits = at_;
    while (at_ < text_.size() && std::isdigit(uint8_t(text_[at_]))) ++at_;
    // Also where any character that starts no JSON value ends up, as it yields no digits. "0" and
    // "-0" pass, "-" and "07" do not.
    if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1)) return false;
    if (at_ < text_.size() && text_[at_] == '.') {
      const size_t fraction = ++at_;
      while (at_ < text_.size() && std::isdigit(uint8_t(text_[at_]))) ++at_;
      if (at_ == fraction) return false;
    }
    flat[path] = std::string(text_.substr(start, at_ - start));
    return true;
  }

  std::string_view text_;
  size_t at_ = 0;
};

// Each line of a JSON Lines text; a line that is not JSON gives nothing.
inline std::optional<std::vector<FlatJson>> read_json_lines(const std::string &text) {
  std::vector<FlatJson> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // Each line, the last included, must end in a line break; empty text gives an empty list,
    // while a blank line fails in the reader.
    if (end == std::string::npos) return std::nullopt;  // a line without its break
    auto line = JsonReader(std::string_view(text).substr(start, end - start)).read();
    if (!line) return std::nullopt;
    lines.push_back(*line);
    start = end + 1;
  }
  return lines;
}

}  // namespace fwx_test

#endif
