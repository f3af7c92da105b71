#pragma once

// The bytes of one record and the small conversions every part of the
// metafile player uses.

#include <uemf.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "pictures/Metafile.h"

namespace metafile::detail {

inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000, kOpaqueWhite = 0xFFFFFFFF;

// A record that fails a check: it is passed over, the rest is drawn.
struct BadRecord {};
// The bitmaps have cost more than a picture may: the playing ends with False.
struct OverBudget {};

// The bytes of one record; every read is checked against its end, whatever
// libuemf has checked before.
class Rec {
 public:
  Rec(const char* p, std::size_t size) : p_(p), size_(size) {}
  std::size_t Size() const { return size_; }
  const char* At(std::size_t off, std::size_t len) const {
    if (off > size_ || len > size_ - off) throw BadRecord{};
    return p_ + off;
  }
  template <class T>
  T Get(std::size_t off) const {
    T v;
    std::memcpy(&v, At(off, sizeof(T)), sizeof(T));
    return v;
  }
  std::int32_t I32(std::size_t off) const { return Get<std::int32_t>(off); }
  std::uint32_t U32(std::size_t off) const { return Get<std::uint32_t>(off); }
  std::int16_t I16(std::size_t off) const { return Get<std::int16_t>(off); }
  std::uint16_t U16(std::size_t off) const { return Get<std::uint16_t>(off); }
  std::uint8_t U8(std::size_t off) const { return Get<std::uint8_t>(off); }
  double F32(std::size_t off) const { return Get<float>(off); }
  MfPoint PointL(std::size_t off) const { return {double(I32(off)), double(I32(off + 4))}; }
  MfPoint Point16(std::size_t off) const { return {double(I16(off)), double(I16(off + 2))}; }
  MfRect RectL(std::size_t off) const {
    return {double(I32(off)), double(I32(off + 4)), double(I32(off + 8)), double(I32(off + 12))};
  }
  MfColor Color(std::size_t off) const {
    const char* c = At(off, 4);
    return {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2])};
  }

 private:
  const char* p_;
  std::size_t size_;
};

inline MfColor ColorOf(const U_COLORREF& c) { return {c.Red, c.Green, c.Blue}; }
// An opaque pixel of the blue, green and red bytes at `c`.
inline std::uint32_t Bgr(const std::uint8_t* c) {
  return 0xFF000000u | (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}
inline std::uint32_t Argb(MfColor c) {
  return 0xFF000000u | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
}

inline MfRect Normal(MfRect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

inline bool Finite(double v) { return std::isfinite(v); }
inline bool Finite(MfPoint p) { return Finite(p.x) && Finite(p.y); }
inline bool Finite(const MfXform& x) {
  return Finite(x.m11) && Finite(x.m12) && Finite(x.m21) && Finite(x.m22) && Finite(x.dx) && Finite(x.dy);
}

}  // namespace metafile::detail
