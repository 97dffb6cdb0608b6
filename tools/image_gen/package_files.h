// A generated package on disk: the manifest and the two images, as raw
// record streams or as Intel HEX text.
#ifndef FWX_TOOLS_IMAGE_GEN_PACKAGE_FILES_H
#define FWX_TOOLS_IMAGE_GEN_PACKAGE_FILES_H

#include <filesystem>
#include <string>

#include "image_model.h"

void write_binary(const std::filesystem::path &path, const Bytes &bytes);
void write_text(const std::filesystem::path &path, const std::string &text);

// One ':' line per record, CR LF ended, as firmware is usually shipped.
std::string intel_hex(const Stream &stream);

#endif
