#pragma once

#include <cstdint>

// Making a scrambled, compressed file table readable again.

// Undoes the byte scrambling of Count bytes at Buffer in place; Count of 0 or
// less changes nothing.
void DescrambleTable(std::uint8_t* Buffer, std::int32_t Count);

struct TLZHBlock {
  std::uint8_t* Table = nullptr;  // std::malloc'ed; the caller frees it with std::free; null when nothing came out
  std::int32_t TableLength = 0;   // bytes produced: UnpackedLength, or up to 59 more
};

// Decodes the LZH stream of StreamLength bytes at Stream. A damaged stream is
// not detected: missing bits read as zeros. Failures pass on as exceptions.
TLZHBlock LZHUnpackBlock(const std::uint8_t* Stream, std::int32_t StreamLength, std::int32_t UnpackedLength);

// The memory blocks of one LZHUnpackBlock call, which the decoder's callbacks
// read from and write to.
struct TMemoryStreams {
  const std::uint8_t* ReadPtr = nullptr;
  std::int32_t ReadRemaining = 0;
  std::uint8_t* OutBuffer = nullptr;  // std::malloc'ed, grown as bytes come
  std::int32_t OutUsed = 0;
  std::int32_t OutCapacity = 0;
};

// The decoder's input and output callbacks; Context is a TMemoryStreams.
void ReadFromMemory(void* Context, std::uint8_t* Buffer, std::uint16_t Count, std::uint16_t& Done);
void WriteToMemory(void* Context, std::uint8_t* Buffer, std::uint16_t Count, std::uint16_t& Done);
