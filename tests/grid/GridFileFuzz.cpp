// libFuzzer entry for the grid file reader: any byte string is either rejected (grid without rows)
// or read with exactly the shape its header announces.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Gridel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::string Path = "/tmp/gridel-fuzz-" + std::to_string(::getpid()) + ".bin";
  if (std::FILE* F = std::fopen(Path.c_str(), "wb")) {
    std::fwrite(Data, 1, Size, F);
    std::fclose(F);
  } else {
    return 0;
  }
  const Gridel G(Path);
  if (G.NRows() > 0) {
    std::int32_t R = 0, C = 0;
    std::memcpy(&R, Data, 4);
    std::memcpy(&C, Data + 4, 4);
    if (G.NRows() != R || Size != 8 + 8 * static_cast<std::size_t>(R) * static_cast<std::size_t>(C))
      std::abort();
  }
  return 0;
}
