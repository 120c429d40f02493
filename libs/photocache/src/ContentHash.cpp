/*
 * Streams the file through a 1 MiB buffer into a running 64-bit hash, so memory use does not grow
 * with the file.
 */
#include "ContentHash.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

std::string FileContentHash(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file + ": " + std::strerror(errno));
  constexpr std::uint64_t prime = 0x100000001b3ULL;
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  std::uint64_t length = 0;
  std::vector<char> block(1 << 20);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    // The last, short read sets the fail state but still delivers bytes, so they are hashed before
    // the loop tests the stream.
    const std::streamsize got = in.gcount();
    for (std::streamsize i = 0; i < got; ++i) {
      // Without the cast, a negative char would sign-extend and flip the upper bits too.
      hash ^= static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
      hash *= prime;
    }
    length += static_cast<std::uint64_t>(got);
  }
  if (in.bad()) throw std::runtime_error("cannot read " + file + ": " + std::strerror(errno));
  // The length too, so that a file and the same file with trailing zeros differ.
  for (int byte = 0; byte < 8; ++byte) {
    // Low byte first, whatever the machine's byte order.
    hash ^= (length >> (8 * byte)) & 0xff;
    hash *= prime;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}
