// firmware.txt: "key = value" lines in any order; blank lines and lines
// opening with '#' are skipped.
#ifndef FWX_TOOLS_FIRMWARE_PACKAGE_MANIFEST_H
#define FWX_TOOLS_FIRMWARE_PACKAGE_MANIFEST_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace package {

struct ManifestEntry {
  std::string value;
  int line;
};

class Manifest {
 public:
  // `label` names the file in messages.
  Manifest(const std::string &text, const std::string &label);

  bool has(const std::string &key) const { return entries_.count(key) != 0; }
  // The value of a key that must be there.
  const ManifestEntry &required(const std::string &key) const;
  // Exactly `count` bytes written as two hex digits each, apart; with
  // `distinct`, no value twice.
  std::vector<uint8_t> bytes(const std::string &key, size_t count, bool distinct = false) const;
  std::string where(const ManifestEntry &entry) const { return label_ + ":" + std::to_string(entry.line); }
  const std::string &label() const { return label_; }

 private:
  std::string label_;
  std::map<std::string, ManifestEntry> entries_;
};

}  // namespace package

#endif
