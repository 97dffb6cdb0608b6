// The files the build takes from the generator.
#ifndef FWX_TOOLS_IMAGE_GEN_OUTPUT_FILES_H
#define FWX_TOOLS_IMAGE_GEN_OUTPUT_FILES_H

#include <cstddef>
#include <filesystem>
#include <vector>

#include "image_model.h"

void write_binary(const std::filesystem::path &path, const Bytes &bytes);

// Host build: one constant array per block, the chunk table pointing at them.
void write_host_source(const std::filesystem::path &path, const Bytes &loader, const Bytes &modem_code,
                       const std::vector<size_t> &chunk_lengths);

// DOS build: the loader and then each chunk, every block padded to a
// paragraph, go into one image area placed before the program; the source
// holds each block's paragraph counted from the start of that area.
void write_dos_files(const std::filesystem::path &area_path, const std::filesystem::path &source_path,
                     const Bytes &loader, const Bytes &modem_code, const std::vector<size_t> &chunk_lengths);

#endif
