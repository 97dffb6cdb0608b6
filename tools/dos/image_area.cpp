/*
 * Cuts the images into the blocks of a DOS image area and works out where each one starts.
 * read_blocks() puts the loader first and then the modem code's chunks; block_paragraphs() takes
 * that list and lays the blocks out in order, each rounded up to whole 16-byte paragraphs.
 */
#include "image_area.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace dos_image_area {

std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Block> read_blocks(const std::string &loader_path, const std::string &modem_code_path,
                               const std::string &chunk_lengths) {
  std::vector<Block> blocks{read_file(loader_path)};
  std::vector<uint8_t> modem_code = read_file(modem_code_path);
  std::istringstream lengths(chunk_lengths);
  size_t start = 0;
  for (std::string field; std::getline(lengths, field, ',');) {
    size_t length = std::stoul(field);
    if (length == 0 || length > 0xFFFF) throw std::runtime_error("chunk length out of range: " + field);
    // Has to come before the slice below, since an iterator past the end would be undefined
    // behaviour.
    if (start + length > modem_code.size()) throw std::runtime_error("chunks run past the modem code");
    blocks.emplace_back(modem_code.begin() + long(start), modem_code.begin() + long(start + length));
    start += length;
  }
  if (start != modem_code.size()) throw std::runtime_error("chunks do not cover the modem code");
  if (blocks.front().empty() || blocks.front().size() > 0xFFFF) throw std::runtime_error("loader size out of range");
  return blocks;
}

std::vector<uint16_t> block_paragraphs(const std::vector<Block> &blocks) {
  std::vector<uint16_t> result;
  size_t paragraph = 0;
  for (const Block &block : blocks) {
    result.push_back(uint16_t(paragraph));
    // Blocks of 20 and 16 bytes start at paragraphs 0 and 2, and the area takes 3.
    paragraph += paragraphs_for(block.size());
  }
  // Starts only grow, so a total within 16 bits means no start above was truncated.
  if (paragraph > 0xFFFF) throw std::runtime_error("image area too large");
  return result;
}

size_t paragraphs_for(size_t bytes) { return (bytes + 15) / 16; }

}  // namespace dos_image_area
