// The image area of a DOS program: the loader, then each chunk of the modem
// code, every block starting on a paragraph of its own.
#ifndef FWX_TOOLS_DOS_IMAGE_AREA_H
#define FWX_TOOLS_DOS_IMAGE_AREA_H

#include <cstdint>
#include <string>
#include <vector>

namespace dos_image_area {

using Block = std::vector<uint8_t>;

std::vector<uint8_t> read_file(const std::string &path);

// The loader as one block, the modem code cut at the given lengths (written
// "59950,60005,..."), which must add up to its size.
std::vector<Block> read_blocks(const std::string &loader_path, const std::string &modem_code_path,
                               const std::string &chunk_lengths);

// Paragraph of each block, counted from the start of the area.
std::vector<uint16_t> block_paragraphs(const std::vector<Block> &blocks);

size_t paragraphs_for(size_t bytes);

}  // namespace dos_image_area

#endif
