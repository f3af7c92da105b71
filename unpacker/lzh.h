#pragma once

#include <cstdint>

#include "Errors.h"

// The decoding half of the LZHUF scheme: LZSS over a 4,096-byte window whose
// symbols are coded by an adaptive Huffman tree. The game keeps its file table
// in this form.

class ElzhException : public Exception {
 public:
  using Exception::Exception;
};

// Input: fill Buffer with up to Count bytes and set Done to the number given.
// Output: take Count bytes from Buffer. The decoder always passes Count = 1.
// Context is what the caller gave Unpack, so that the callbacks keep their
// state there rather than in globals.
using TLZHCallback = void (*)(void* Context, std::uint8_t* Buffer, std::uint16_t Count, std::uint16_t& Done);

class TLZH {
 public:
  TLZH() = default;
  ~TLZH();
  TLZH(const TLZH&) = delete;
  TLZH& operator=(const TLZH&) = delete;

  // Decodes until at least TextSize bytes have gone to Output; the last match
  // is always copied whole, so up to 59 bytes more may follow.
  void Unpack(std::int32_t TextSize, TLZHCallback Input, TLZHCallback Output, void* Context);

  static constexpr int WindowSize = 4096;
  static constexpr int LookAhead = 60;
  static constexpr int Threshold = 2;
  static constexpr int SymbolCount = 256 - Threshold + LookAhead;  // 314
  static constexpr int NodeCount = SymbolCount * 2 - 1;            // 627
  static constexpr int Root = NodeCount - 1;                       // 626
  static constexpr std::uint16_t RebuildFrequency = 0x4000;

 private:
  int ReadBit();
  int ReadByte();
  void Refill();
  void InitTree();
  void RebuildTree();
  void UpdateTree(int Symbol);
  int DecodeSymbol();
  int DecodeDistance();
  void AllocTables();
  void FreeTables();

  TLZHCallback FInput = nullptr;
  void* FContext = nullptr;

  std::uint16_t FBitBuffer = 0;
  std::uint8_t FBitCount = 0;
  std::uint8_t* FWindow = nullptr;      // 4,155 bytes
  std::uint16_t* FNodeFreq = nullptr;   // 628: nodes and the sentinel
  std::int16_t* FNodeParent = nullptr;  // 941: nodes, then the leaf of each symbol
  std::int16_t* FNodeChild = nullptr;   // 627
};
