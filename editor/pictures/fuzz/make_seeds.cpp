// Writes seed metafiles for the fuzz target into the folder given: the
// shapes, and one picture of every record family the tests play.

#include <uemf.h>

#include <fstream>
#include <string>
#include <vector>

#include "MetafileFixtures.h"

namespace {

// Each int becomes one byte; values above 255 keep only their low eight bits.
std::string Bytes(const std::vector<int>& v) {
  std::string s;
  for (int b : v) s += char(b);
  return s;
}

// A 40-byte header of a DIB w by h at `bits`, `colours` colours.
std::string Header(int w, int h, int bits, int compression, int colours) {
  // Fields that are not written stay zero. Each value is written little-endian, and a negative
  // width or height becomes its two's-complement bytes through the unsigned conversion.
  std::string s(40, '\0');
  const int fields[] = {40, w, h};
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 4; ++b) s[std::size_t(i * 4 + b)] = char((unsigned(fields[i]) >> (8 * b)) & 0xFF);
  // Offsets 12, 14, 16 and 32 are the plane count, bit count, compression and used-colour count of
  // the standard 40-byte DIB header; only the low byte of each value is set.
  s[12] = 1;
  s[14] = char(bits);
  s[16] = char(compression);
  s[32] = char(colours);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fixtures;
  // Without a folder argument nothing is written and the exit code is 1.
  if (argc < 2) return 1;
  const std::string dir = argv[1];
  MetafileParts all;
  all.blueEllipse = all.greenPolygon = all.text = all.dib = all.unknownRecord = all.comment = true;
  // The same parts as all, plus a world transform.
  MetafileParts world = all;
  world.worldTransform = true;
  std::vector<std::pair<std::string, std::string>> seeds = {
      {"all.emf", MakeEmf(all)},
      {"world.emf", MakeEmf(world)},
      {"rect.emf", MakeEmf({})},
      {"all.wmf", MakeWmf(all)},
      {"bare.wmf", MakeWmf(all, false)},
      {"rect.wmf", MakeWmf({})},
      {"dibpattern.emf", DibPatternEmf(true, 1)},
      {"dibpattern.wmf", DibPatternWmf()},
      {"mono.emf", MonoPatternEmf()},
      {"mono.wmf", MonoPatternWmf(false)},
      {"monodib.wmf", MonoPatternWmf(true)},
  };
  // Six hatch styles, 0 through 5, get one EMF and one WMF each. The EMF is opaque for even styles
  // and takes the style number as its brush origin; the WMF is opaque for odd styles.
  for (int hatch = 0; hatch <= 5; ++hatch) {
    seeds.emplace_back("hatch" + std::to_string(hatch) + ".emf", HatchEmf(hatch, hatch % 2 == 0, hatch));
    seeds.emplace_back("hatch" + std::to_string(hatch) + ".wmf", HatchWmf(hatch, hatch % 2 != 0));
  }
  const struct {
    Clip clip;
    const char* name;
    bool wmf;
  } clips[] = {{Clip::Intersect, "intersect", true}, {Clip::Exclude, "exclude", true},   {Clip::Region, "region", true},
               {Clip::Path, "path", false},          {Clip::SaveRestore, "saved", true}, {Clip::Offset, "offset", true},
               {Clip::Meta, "meta", false},          {Clip::Reset, "reset", false}};
  // Every clip gets an EMF. Only those with wmf set, which is all but path, meta and reset, also
  // get a WMF.
  for (const auto& c : clips) {
    seeds.emplace_back(std::string("clip-") + c.name + ".emf", ClipEmf(c.clip));
    if (c.wmf) seeds.emplace_back(std::string("clip-") + c.name + ".wmf", ClipWmf(c.clip));
  }
  // One EMF for every mode value from U_RGN_AND through U_RGN_COPY, each named by its number.
  for (int mode = U_RGN_AND; mode <= U_RGN_COPY; ++mode)
    seeds.emplace_back("region-mode" + std::to_string(mode) + ".emf", RegionModeEmf(mode));
  const struct {
    Mapping mapping;
    const char* name;
    bool emf;
  } mappings[] = {{Mapping::Twips, "twips", false},      {Mapping::Viewport, "viewport", false},
                  {Mapping::Offsets, "offsets", false},  {Mapping::Isotropic, "isotropic", true},
                  {Mapping::LoMetric, "lometric", true}, {Mapping::Text, "text", true}};
  // Every mapping gets a WMF. Only isotropic, low metric and text, the ones with emf set, also get
  // an EMF.
  for (const auto& m : mappings) {
    seeds.emplace_back(std::string("map-") + m.name + ".wmf", MappedWmf(m.mapping));
    if (m.emf) seeds.emplace_back(std::string("map-") + m.name + ".emf", MappedEmf(m.mapping));
  }
  const std::uint32_t rops[] = {U_SRCCOPY, U_SRCINVERT, U_PATINVERT, U_DSTINVERT};
  for (std::uint32_t rop : rops) {
    // Each file is named by the high 16 bits of its raster operation code.
    const std::string r = std::to_string(rop >> 16);
    // Each operation is written through three EMF and five WMF transfer records, which makes eight
    // files per operation.
    seeds.emplace_back("blt" + r + ".emf", RasterEmf(rop, EmfBlit::BitBlt));
    seeds.emplace_back("stretchblt" + r + ".emf", RasterEmf(rop, EmfBlit::StretchBlt));
    seeds.emplace_back("stretchdibits" + r + ".emf", RasterEmf(rop, EmfBlit::StretchDIBits));
    seeds.emplace_back("dibbitblt" + r + ".wmf", RasterWmf(rop, WmfBlit::DibBitBlt));
    seeds.emplace_back("dibstretchblt" + r + ".wmf", RasterWmf(rop, WmfBlit::DibStretchBlt));
    seeds.emplace_back("stretchdib" + r + ".wmf", RasterWmf(rop, WmfBlit::StretchDib));
    seeds.emplace_back("patblt" + r + ".wmf", RasterWmf(rop, WmfBlit::PatBlt));
    seeds.emplace_back("bitblt16-" + r + ".wmf", RasterWmf(rop, WmfBlit::Bitmap16));
  }
  // Bitmaps of the other depths and of run lengths, and a band.
  const std::string quads = Bytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 255, 0});
  // Each entry is a header with its colour table, plus the pixel bits. The 1-bit bitmap takes only
  // the first two four-byte colour entries, eight bytes, matching the two colours its header
  // declares.
  const struct {
    const char* name;
    std::string bmi, bits;
  } dibs[] = {
      {"dib1", Header(4, 2, 1, 0, 2) + quads.substr(0, 8), Bytes({0x50, 0, 0, 0, 0xA0, 0, 0, 0})},
      {"dib4", Header(4, 2, 4, 0, 4) + quads, Bytes({0x01, 0x23, 0, 0, 0x32, 0x10, 0, 0})},
      {"dib16", Header(4, 2, 16, 0, 0),
       Bytes({0xE0, 3, 0xFF, 0x7F, 0, 0, 0, 0x7C, 0, 0x7C, 0xE0, 3, 0x1F, 0, 0xE0, 0x7F})},
      {"dib32", Header(2, 2, 32, 0, 0), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
      {"rle8", Header(4, 2, 8, 1, 4) + quads, Bytes({2, 1, 2, 2, 0, 0, 0, 2, 2, 0, 0, 3, 1, 2, 3, 0, 0, 1})},
      {"rle4", Header(4, 2, 4, 2, 4) + quads, Bytes({4, 0x12, 0, 0, 3, 0x01, 0, 1})},
  };
  for (const auto& d : dibs) {
    // The EMF takes the whole 4 by 2 source from (0, 0). The WMF takes the 4 by 1 strip at (0, 1),
    // reading the source-rectangle arguments as the tests use them.
    seeds.emplace_back(std::string(d.name) + ".emf", DibEmf(d.bmi, d.bits, 0, 0, 4, 2));
    seeds.emplace_back(std::string(d.name) + ".wmf", DibWmf(d.bmi, d.bits, 0, 1, 4, 1));
  }
  // A 1 by 4, 24-bit bitmap and eight bytes of bits, handed to the device-bits records with the
  // same 1 and 2 that the band test passes.
  const std::string tall = Header(1, 4, 24, 0, 0), band = Bytes({255, 0, 0, 0, 0, 255, 0, 0});
  seeds.emplace_back("band.emf", DibToDeviceEmf(tall, band, 1, 2));
  seeds.emplace_back("band.wmf", DibToDeviceWmf(tall, band, 1, 2));
  seeds.emplace_back("restored-clips.emf", RestoredClipsEmf());
  seeds.emplace_back("restored-clips.wmf", RestoredClipsWmf());
  // Text in a symbol font and in multi-byte and combining code pages.
  seeds.emplace_back("wingdings.emf", TextInFontEmf("Wingdings", 2, "!J\xFE"));
  seeds.emplace_back("wingdings.wmf", TextInFontWmf("Wingdings 3", 2, "pq\x95"));
  seeds.emplace_back("big5.emf", TextInFontEmf("PMingLiU", 136, "\xA4\xA4\xA4\xE5"));
  seeds.emplace_back("shiftjis.wmf", TextInFontWmf("MS Gothic", 128, "A\x82\xA0\x93\xFA"));
  seeds.emplace_back("hebrew.wmf", TextInFontWmf("Arial", 177, "\xE0\xC8\xFA"));
  // Each seed is written in binary mode as FOLDER/name. A file that cannot be opened is passed
  // over without a message, and the exit code stays 0.
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << bytes;
  }
  return 0;
}
