/*
 * Builds JSON by appending to one string of comma-separated members; str() adds the braces to a
 * copy, so an object can go on growing after it was read. The typed methods turn their value into
 * JSON and hand it to member, which alone writes commas, keys and colons and returns the object so
 * that calls chain. Keys and text values go through json_string, which walks its input one UTF-8
 * sequence at a time.
 */
#include "programs/fwx/json_line.h"

#include <cmath>
#include <cstdio>

namespace host {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
size_t utf8_sequence(std::string_view text) {
  // Read as unsigned: where char is signed, bytes from 0x80 up would compare as negative.
  const auto byte = [&](size_t i) { return uint8_t(text[i]); };
  // The text must not be empty; the loop in json_string sees to that.
  const uint8_t lead = byte(0);
  size_t length;
  uint32_t code;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = code << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and what lies past U+10FFFF are not UTF-8.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  // The table is indexed by length: E0 80 80 decodes to 0, below the 0x800 a three-byte form must
  // reach, and is refused.
  if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string json_string(std::string_view value) {
  std::string out = "\"";
  while (!value.empty()) {
    const char c = value.front();
    const size_t length = utf8_sequence(value);
    if (length == 0) {
      out += "\\ufffd";
      // Only one byte is dropped, so good text right after a broken sequence survives: E2 82 41
      // gives two replacement characters and then A.
      value.remove_prefix(1);
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (uint8_t(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(uint8_t(c)));
      out += escape;
    } else {
      out.append(value.substr(0, length));
    }
    value.remove_prefix(length);
  }
  return out + "\"";
}

// The value goes in as it is, so it must be valid JSON already. Keys are not compared: one given
// twice appears twice.
JsonObject &JsonObject::member(std::string_view key, std::string_view json) {
  if (!members_.empty()) members_ += ',';
  members_ += json_string(key);
  members_ += ':';
  members_ += json;
  return *this;
}

JsonObject &JsonObject::text(std::string_view key, std::string_view value) {
  return member(key, json_string(value));
}

JsonObject &JsonObject::number(std::string_view key, int64_t value) {
  return member(key, std::to_string(value));
}

JsonObject &JsonObject::number(std::string_view key, double value, int decimals) {
  // JSON has no NaN or infinity.
  if (!std::isfinite(value)) return null(key);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return member(key, text);
}

JsonObject &JsonObject::flag(std::string_view key, bool value) {
  return member(key, value ? "true" : "false");
}

JsonObject &JsonObject::null(std::string_view key) { return member(key, "null"); }

JsonObject &JsonObject::numbers(std::string_view key, const std::vector<int64_t> &values) {
  std::string json = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) json += ',';
    json += std::to_string(values[i]);
  }
  return member(key, json + "]");
}

// Takes the text of the other object as it is now; members added to that object later do not show
// up here.
JsonObject &JsonObject::object(std::string_view key, const JsonObject &value) {
  return member(key, value.str());
}

}  // namespace host
