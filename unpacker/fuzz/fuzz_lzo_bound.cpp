// Checks the bound that sizes a packed entry's output block: no LZO1X
// stream yields more than 255 bytes per byte of its own.
#include <lzo/lzo1x.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = lzo_init() == LZO_E_OK;
  if (!ready) std::abort();
  std::vector<std::uint8_t> in(data, data + size);
  // Room beyond the bound, so that breaking it shows as output, not as overrun.
  std::vector<std::uint8_t> out(size * 256 + 1024);
  lzo_uint produced = out.size();
  const int rc = lzo1x_decompress_safe(in.data(), in.size(), out.data(), &produced, nullptr);
  if (rc == LZO_E_OUTPUT_OVERRUN || produced > size * 255) std::abort();
  return 0;
}
