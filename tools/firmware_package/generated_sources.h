// What the build takes from a package: the images as constant data for each
// machine, and the values the program and the modem share as constants.
#ifndef FWX_TOOLS_FIRMWARE_PACKAGE_GENERATED_SOURCES_H
#define FWX_TOOLS_FIRMWARE_PACKAGE_GENERATED_SOURCES_H

#include <filesystem>

#include "firmware_package.h"

namespace package {

// Carried: the program holds the package as constant data. Installable: the
// same data as variables, which a host (the web page) overwrites with a
// package it reads at run time.
enum class DataKind { Carried, Installable };

// Into `out`:
//   firmware/expected_image_crc.h, firmware/modem_values.h  the values for the core
//   firmware/package_symbols.h  the declarations of the image data and the name
//   host/image_data.cpp   one constant array per block, the chunk table, the name
//                         (installable: the values too)
//   dos/image_data.cpp, dos/image_area.bin  paragraph references into the area
//                         (carried only)
//   loader.img, modemcode.img  the raw streams
// Each file is written whole under another name first, then renamed.
void write_generated_sources(const FirmwarePackage &package, const std::filesystem::path &out, DataKind kind);

}  // namespace package

#endif
