/*
 * Turns a scrambled, LZH-packed file table back into plain bytes. DescrambleTable undoes the
 * scrambling in place with two linear congruential generators: one shuffles a byte permutation,
 * the other yields one key byte per table byte. LZHUnpackBlock runs the TLZH decoder through
 * ReadFromMemory and WriteToMemory over one TMemoryStreams, then hands the grown output buffer to
 * the caller.
 */
#include "FileTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "lzh.h"

namespace {

// The game's archive format fixes these.
constexpr std::uint32_t kMultiplier = 0x08088405;
constexpr std::uint32_t kIncrement = 1;
constexpr std::uint32_t kPermutationSeed = 20091958;
constexpr std::uint32_t kByteSeed = 20031955;

struct Generator {
  std::uint32_t state;
  std::uint8_t Draw() {
    state = state * kMultiplier + kIncrement;
    // The state wraps modulo 2^32 as uint32 arithmetic does, and only its top byte is returned.
    return static_cast<std::uint8_t>(state >> 24);
  }
};

constexpr std::int32_t kOutputGrowth = 32768;

}  // namespace

void DescrambleTable(std::uint8_t* Buffer, std::int32_t Count) {
  if (Count <= 0) return;
  std::uint8_t p[256];
  for (int i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i);
  Generator first{kPermutationSeed};
  for (int n = 0; n < 2048; ++n) {
    const std::uint8_t a = first.Draw();
    std::uint8_t b = first.Draw();
    while (b == a) b = first.Draw();
    std::swap(p[a], p[b]);
  }
  std::uint8_t q[256];
  // q is the inverse of p: if p[7] is 200, q[200] is 7, so q undoes the shuffle.
  for (int i = 0; i < 256; ++i) q[p[i]] = static_cast<std::uint8_t>(i);
  Generator second{kByteSeed};
  for (std::int32_t i = 0; i < Count; ++i) Buffer[i] = q[Buffer[i] ^ second.Draw()];
}

void ReadFromMemory(void* Context, std::uint8_t* Buffer, std::uint16_t Count, std::uint16_t& Done) {
  auto& streams = *static_cast<TMemoryStreams*>(Context);
  Done = static_cast<std::uint16_t>(std::min<std::int32_t>(Count, streams.ReadRemaining));
  if (Done == 0) return;  // the stream may be empty and its address null
  std::memcpy(Buffer, streams.ReadPtr, Done);
  streams.ReadPtr += Done;
  streams.ReadRemaining -= Done;
}

void WriteToMemory(void* Context, std::uint8_t* Buffer, std::uint16_t Count, std::uint16_t& Done) {
  auto& streams = *static_cast<TMemoryStreams*>(Context);
  // Grows by one 32768-byte step: with OutUsed 32760, capacity 32768 and Count 100, 32860 exceeds
  // it and capacity becomes 65536. On the first call realloc gets a null buffer and acts as
  // malloc.
  if (streams.OutUsed + Count > streams.OutCapacity) {
    void* grown = std::realloc(streams.OutBuffer, static_cast<std::size_t>(streams.OutCapacity) + kOutputGrowth);
    // A failed realloc leaves the old block in streams, and LZHUnpackBlock's catch frees it.
    if (!grown) throw std::bad_alloc();
    streams.OutBuffer = static_cast<std::uint8_t*>(grown);
    streams.OutCapacity += kOutputGrowth;
  }
  std::memcpy(streams.OutBuffer + streams.OutUsed, Buffer, Count);
  streams.OutUsed += Count;
  Done = Count;
}

TLZHBlock LZHUnpackBlock(const std::uint8_t* Stream, std::int32_t StreamLength, std::int32_t UnpackedLength) {
  TLZH lzh;
  TMemoryStreams streams;
  streams.ReadPtr = Stream;
  streams.ReadRemaining = std::max<std::int32_t>(StreamLength, 0);
  try {
    lzh.Unpack(UnpackedLength, ReadFromMemory, WriteToMemory, &streams);
  } catch (...) {
    std::free(streams.OutBuffer);
    throw;
  }
  return TLZHBlock{streams.OutBuffer, streams.OutUsed};
}
