#include "pictures/Metafile.h"

#include <uemf.h>

#include <cstring>
#include <vector>

#include "pictures/MetafilePlayer.h"

namespace metafile {

MfXform operator*(const MfXform& a, const MfXform& b) {
  MfXform r;
  r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
  r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
  r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
  r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
  r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
  r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
  return r;
}

bool HatchPixel(int hatch, int x, int y) {
  x &= 7;
  y &= 7;
  // One line through the middle of the cell each way, the diagonals
  // corner to corner, so that neighbouring cells join into lines.
  const bool horizontal = y == 3, vertical = x == 3, falling = x == y, rising = x + y == 7;
  switch (hatch) {
    case U_HS_HORIZONTAL:
      return horizontal;
    case U_HS_VERTICAL:
      return vertical;
    case U_HS_FDIAGONAL:
      return falling;
    case U_HS_BDIAGONAL:
      return rising;
    case U_HS_CROSS:
      return horizontal || vertical;
    default:
      return falling || rising;
  }
}

std::uint32_t Rop3(unsigned rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t out = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out;
}

namespace {

// A copy with zero bytes behind it: libuemf reads a few bytes ahead of some
// of its checks, and the records are then aligned for its structures.
std::vector<char> Padded(const char* data, std::size_t size) {
  std::vector<char> copy(size + 64, '\0');
  if (size) std::memcpy(copy.data(), data, size);
  return copy;
}

bool ReadInfoPadded(const char* data, std::size_t size, MfInfo& info, MfPoint& origin) {
  info = MfInfo{};
  origin = {};
  return detail::IsEmf(data, size) ? detail::ReadEmfInfo(data, size, info)
                                   : detail::ReadWmfInfo(data, size, info, origin);
}

}  // namespace

bool ReadInfo(const char* data, std::size_t size, MfInfo& info) {
  const std::vector<char> copy = Padded(data, size);
  MfPoint origin;
  return ReadInfoPadded(copy.data(), size, info, origin);
}

bool Play(const char* data, std::size_t size, MfCanvas& canvas, const MfXform& placed) {
  const std::vector<char> copy = Padded(data, size);
  MfInfo info;
  MfPoint origin;
  if (!ReadInfoPadded(copy.data(), size, info, origin)) return false;
  detail::Player player(canvas, placed);
  return info.enhanced ? player.PlayEmf(copy.data(), size, info) : player.PlayWmf(copy.data(), size, info, origin);
}

}  // namespace metafile
