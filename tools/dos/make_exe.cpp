// Writes a DOS MZ executable from the program's flat binary (its segment from
// offset 0, opening with the three layout words of dos.ld) and, for FWX.EXE,
// the image area after the segment. No relocations: the code never names a
// segment, it computes the image area's from CS.
//
// Usage: make_exe OUTPUT.EXE PROGRAM.BIN [LOADER MODEMCODE CHUNK_LENGTHS]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "image_area.h"

namespace {

using dos_image_area::Block;

enum : size_t { HEADER_SIZE = 32, PAGE = 512 };

uint16_t word_at(const std::vector<uint8_t> &bytes, size_t offset) {
  return uint16_t(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

void put_word(std::vector<uint8_t> &bytes, size_t offset, size_t value) {
  bytes[offset] = uint8_t(value);
  bytes[offset + 1] = uint8_t(value >> 8);
}

void pad_to_paragraph(std::vector<uint8_t> &bytes) { bytes.resize(dos_image_area::paragraphs_for(bytes.size()) * 16); }

}  // namespace

int main(int argc, char **argv) try {
  if (argc != 3 && argc != 6) {
    std::fprintf(stderr, "usage: %s OUTPUT.EXE PROGRAM.BIN [LOADER MODEMCODE CHUNK_LENGTHS]\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> program = dos_image_area::read_file(argv[2]);
  const uint16_t entry = word_at(program, 0);
  const uint16_t data_end = word_at(program, 2);
  const uint16_t stack_top = word_at(program, 4);
  if (program.size() != data_end || stack_top < data_end || stack_top % 16 != 0) {
    throw std::runtime_error("program binary does not match its layout words");
  }
  std::vector<Block> blocks;
  if (argc == 6) blocks = dos_image_area::read_blocks(argv[3], argv[4], argv[5]);

  std::vector<uint8_t> file(HEADER_SIZE);
  file.insert(file.end(), program.begin(), program.end());
  file.resize(HEADER_SIZE + stack_top);  // BSS and stack, zeroed, before the images
  size_t image_bytes = 0;
  for (const Block &block : blocks) {
    file.insert(file.end(), block.begin(), block.end());
    pad_to_paragraph(file);
    image_bytes += block.size();
  }

  file[0] = 'M';
  file[1] = 'Z';
  put_word(file, 2, file.size() % PAGE);         // bytes in the last page
  put_word(file, 4, (file.size() + PAGE - 1) / PAGE);  // pages
  put_word(file, 6, 0);                          // relocations
  put_word(file, 8, HEADER_SIZE / 16);           // header paragraphs
  put_word(file, 10, 0);                         // minimum extra paragraphs
  put_word(file, 12, 0xFFFF);                    // maximum: not 0, which loads high
  put_word(file, 14, 0);                         // SS, relative to the load segment
  put_word(file, 16, stack_top);                 // SP
  put_word(file, 20, entry);                     // IP
  put_word(file, 22, 0);                         // CS
  put_word(file, 24, 0x1C);                      // relocation table offset

  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
  if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  const std::string name = std::filesystem::path(argv[1]).filename().string();
  std::printf("%s: %zu bytes; code and data %u bytes, BSS and stack %u bytes", name.c_str(), file.size(),
              unsigned(data_end), unsigned(stack_top - data_end));
  if (!blocks.empty()) std::printf(", images %zu bytes in %zu blocks", image_bytes, blocks.size());
  std::printf("\n");
  return 0;
} catch (const std::exception &error) {
  std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
  return 1;
}
