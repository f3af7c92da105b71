// Feeds arbitrary streams to the table decoder. Layout of an input: one byte
// of options (bit 0: unscramble the stream first), two bytes of the unpacked
// length (little-endian), then the stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FileTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool scrambled = data[0] & 1;
  const std::int32_t length = data[1] | data[2] << 8;
  std::vector<std::uint8_t> stream(data + 3, data + size);
  if (scrambled) DescrambleTable(stream.data(), static_cast<std::int32_t>(stream.size()));
  const TLZHBlock block =
      LZHUnpackBlock(stream.empty() ? nullptr : stream.data(), static_cast<std::int32_t>(stream.size()), length);
  if (length == 0) {
    if (block.Table || block.TableLength != 0) std::abort();
  } else if (!block.Table || block.TableLength < length || block.TableLength > length + 59) {
    std::abort();
  }
  std::free(block.Table);
  return 0;
}
