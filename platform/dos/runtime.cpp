// What g++ calls on its own for block copies and clears. Built with
// -fno-tree-loop-distribute-patterns, or these loops become calls to themselves.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void *memcpy(void *destination, const void *source, size_t count) {
  uint8_t *d = static_cast<uint8_t *>(destination);
  const uint8_t *s = static_cast<const uint8_t *>(source);
  while (count-- != 0) *d++ = *s++;
  return destination;
}

void *memset(void *destination, int value, size_t count) {
  uint8_t *d = static_cast<uint8_t *>(destination);
  while (count-- != 0) *d++ = uint8_t(value);
  return destination;
}

}
