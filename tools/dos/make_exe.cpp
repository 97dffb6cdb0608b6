// Writes a DOS MZ executable from the program's flat binary (its segment from
// offset 0, opening with the three layout words of dos.ld) and, for FWX.EXE,
// the image area, which goes first: the load module is the images, then the
// program's code and data. The BSS and the stack stay out of the file; the
// header's minimum allocation has DOS provide them after the load module.
// No relocations: CS and SS in the header count from the load segment, and
// the code finds the image area there, just after the PSP.
//
// Usage: make_exe OUTPUT.EXE PROGRAM.BIN [IMAGE_AREA.BIN]
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

enum : size_t { HEADER_SIZE = 32, PAGE = 512, PSP_SIZE = 256, CONVENTIONAL_MEMORY = 640 * 1024 };

std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint16_t word_at(const std::vector<uint8_t> &bytes, size_t offset) {
  return uint16_t(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

void put_word(std::vector<uint8_t> &bytes, size_t offset, size_t value) {
  bytes[offset] = uint8_t(value);
  bytes[offset + 1] = uint8_t(value >> 8);
}

}  // namespace

int main(int argc, char **argv) try {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT.EXE PROGRAM.BIN [IMAGE_AREA.BIN]\n", argv[0]);
    return 2;
  }
  const std::vector<uint8_t> program = read_file(argv[2]);
  const uint16_t entry = word_at(program, 0);
  const uint16_t data_end = word_at(program, 2);
  const uint16_t stack_top = word_at(program, 4);
  if (program.size() != data_end || stack_top < data_end || stack_top % 16 != 0) {
    throw std::runtime_error("program binary does not match its layout words");
  }
  const std::vector<uint8_t> images = argc == 4 ? read_file(argv[3]) : std::vector<uint8_t>();
  if (images.size() % 16 != 0) throw std::runtime_error("image area is not whole paragraphs");

  const size_t program_paragraph = images.size() / 16;
  // The PSP, the images and the program's whole segment, BSS and stack too.
  const size_t needed = PSP_SIZE + images.size() + stack_top;
  if (needed > CONVENTIONAL_MEMORY) {
    throw std::runtime_error("the program needs " + std::to_string(needed) + " bytes of conventional memory, " +
                             std::to_string(needed - CONVENTIONAL_MEMORY) + " more than the 655360 there are");
  }
  // DOS counts the load module in whole paragraphs: the segment's rest
  // starts at the data end rounded up.
  const size_t extra_paragraphs = (stack_top - (data_end + 15u) / 16 * 16) / 16;

  std::vector<uint8_t> file(HEADER_SIZE);
  file.insert(file.end(), images.begin(), images.end());
  file.insert(file.end(), program.begin(), program.end());

  file[0] = 'M';
  file[1] = 'Z';
  put_word(file, 2, file.size() % PAGE);               // bytes in the last page
  put_word(file, 4, (file.size() + PAGE - 1) / PAGE);  // pages
  put_word(file, 6, 0);                                // relocations
  put_word(file, 8, HEADER_SIZE / 16);                 // header paragraphs
  put_word(file, 10, extra_paragraphs);                // minimum extra paragraphs: BSS and stack
  put_word(file, 12, 0xFFFF);                          // maximum: not 0, which loads high
  put_word(file, 14, program_paragraph);               // SS, relative to the load segment
  put_word(file, 16, stack_top);                       // SP
  put_word(file, 20, entry);                           // IP
  put_word(file, 22, program_paragraph);               // CS
  put_word(file, 24, 0x1C);                            // relocation table offset

  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
  if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  const std::string name = std::filesystem::path(argv[1]).filename().string();
  std::printf("%s: %zu bytes; code and data %u bytes, BSS and stack %u bytes (allocated by DOS)", name.c_str(), file.size(),
              unsigned(data_end), unsigned(stack_top - data_end));
  if (!images.empty()) std::printf(", images %zu bytes", images.size());
  std::printf("\n");
  return 0;
} catch (const std::exception &error) {
  std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
  return 1;
}
