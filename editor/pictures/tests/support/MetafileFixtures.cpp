/*
 * Builds small Windows metafiles, enhanced (EMF) and older (WMF), as byte strings for picture
 * tests; each is written through libuemf into a temporary file, which is read back and deleted.
 * MakeEmf and MakeWmf draw whichever MetafileParts are asked for. The later generators each
 * exercise one record family through EmfOut or WmfOut. Those two write a header, an optional
 * anisotropic 96 by 64 mapping and a null pen before the caller's records, and close the file in
 * Finish. Where a record has to be laid out by hand, EmfRaw and WmfRaw assemble it field by field.
 */
#include "MetafileFixtures.h"

#include <stdlib.h>
#include <uemf.h>
#include <unistd.h>
#include <uwmf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fixtures {

namespace {

// Creates a uniquely named empty file with mkstemp and returns only its path. The descriptor is
// closed at once because the writers open the file again by name. Throws when mkstemp fails, e.g.
// when /tmp cannot be written.
std::string TempName() {
  char name[] = "/tmp/tq_metafile_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("no temporary file");
  close(fd);
  return name;
}

// Reads the whole file in binary mode, so bytes come back untranslated, then unlinks it. This way
// a generator leaves nothing behind once it has returned its bytes.
std::string ReadAndRemove(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(name.c_str());
  return bytes;
}

// libuemf reports success as 0. Any other status becomes an exception, so a generator either
// returns a finished metafile or throws.
void Check(int status) {
  if (status != 0) throw std::runtime_error("libuemf writer failed");
}

// A 4 by 4 24-bit DIB of one colour.
struct Dib {
  U_BITMAPINFO* bmi;
  std::vector<char> px;
};
// Each row is 4 pixels of 3 bytes, 12 bytes, already a multiple of 4, so the 48-byte image size
// needs no padding. Bytes go blue, green, red, so 0, 255, 255 is yellow. The caller frees bmi with
// free() after writing its record.
Dib YellowDib() {
  Dib d;
  d.bmi = bitmapinfo_set(bitmapinfoheader_set(4, 4, 1, 24, U_BI_RGB, 48, 0, 0, 0, 0), nullptr);
  for (int i = 0; i < 16; ++i) {
    d.px.push_back(0);  // blue
    d.px.push_back(char(255));
    d.px.push_back(char(255));
  }
  return d;
}

}  // namespace

// Writes the header, a 96 by 64 anisotropic mapping and then each requested part in a fixed order.
// Later parts select their own brush or pen, so none inherits a colour from an earlier one.
// Records go to emf_append with the flag 1 and are not freed here. The EOF record, emf_finish and
// the two frees must come in that order before the file is read.
std::string MakeEmf(const MetafileParts& parts) {
  const std::string name = TempName();
  EMFTRACK* et = nullptr;
  EMFHANDLES* eht = nullptr;
  Check(emf_start(name.c_str(), 4096, 4096, &et));
  Check(emf_htable_create(64, 64, &eht));
  const U_RECTL bounds{0, 0, 95, 63};
  // 96 * 2540 / 96 is 2540. 64 * 2540 / 96 is 1693 after integer division (162560 / 96 = 1693.3).
  const U_RECTL frame{0, 0, 96 * 2540 / 96, 64 * 2540 / 96};  // 0.01 mm at 96 pixels per inch
  // The reference device is 960 by 480 pixels over 254 by 127 millimetres, 96 pixels per inch on
  // both axes (960 / 254 × 25.4 = 96), which agrees with bounds and frame.
  Check(emf_append(reinterpret_cast<U_ENHMETARECORD*>(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr,
                                                                      sizel_set(960, 480), sizel_set(254, 127), 0)),
                   et, 1));
  // Every record goes through this lambda, so any failing append throws before the file is
  // finished.
  auto add = [&](char* rec) { Check(emf_append(reinterpret_cast<U_ENHMETARECORD*>(rec), et, 1)); };
  add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
  add(U_EMRSETWINDOWEXTEX_set(sizel_set(96, 64)));
  add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(96, 64)));
  // Moves everything 4 units right in x, so output differs by 4 units depending on whether a
  // reader applies the world transform.
  if (parts.worldTransform) add(U_EMRSETWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 4, 0)));
  if (parts.comment) {
    // sizeof data - 1 drops the NUL the literal adds, so the comment carries exactly the listed
    // bytes. The embedded zero bytes mean only the size marks where they end.
    const char data[] = "EMF+\x01\x40\x00\x00\x0c\x00\x00\x00\x00\x00\x00\x00";
    add(U_EMRCOMMENT_set(sizeof data - 1, data));
  }
  if (parts.unknownRecord) {
    // Laid out like EmfRaw's records: the type word, then the byte size, 16 = sizeof raw, then two
    // payload words. It is copied to malloc'd memory so it is handed to add like a setter's
    // buffer.
    std::uint32_t raw[4] = {200, 16, 0x12345678, 0};
    char* rec = static_cast<char*>(malloc(sizeof raw));
    std::memcpy(rec, raw, sizeof raw);
    add(rec);
  }
  // Handle numbers filled in by the create helpers. brush is overwritten by each shape that makes
  // a new brush, and earlier brushes are not deleted.
  uint32_t pen = 0, brush = 0, font = 0;
  if (parts.redRectangle) {
    // A black one-unit solid pen and a red solid brush are both created and selected before the
    // rectangle, so it is drawn outlined and filled.
    add(createpen_set(&pen, eht, logpen_set(U_PS_SOLID, point32_set(1, 1), colorref3_set(0, 0, 0))));
    add(selectobject_set(pen, eht));
    add(createbrushindirect_set(&brush, eht, logbrush_set(U_BS_SOLID, colorref3_set(255, 0, 0), 0)));
    add(selectobject_set(brush, eht));
    add(U_EMRRECTANGLE_set(U_RECTL{8, 8, 40, 32}));
  }
  if (parts.blueEllipse) {
    // The null pen is a stock object and needs no create record. Selecting it leaves the ellipse
    // without an outline, so only the blue fill shows.
    add(selectobject_set(U_NULL_PEN, eht));
    add(createbrushindirect_set(&brush, eht, logbrush_set(U_BS_SOLID, colorref3_set(0, 0, 255), 0)));
    add(selectobject_set(brush, eht));
    add(U_EMRELLIPSE_set(U_RECTL{48, 8, 88, 56}));
  }
  if (parts.greenPolygon) {
    add(selectobject_set(U_NULL_PEN, eht));
    add(createbrushindirect_set(&brush, eht, logbrush_set(U_BS_SOLID, colorref3_set(0, 255, 0), 0)));
    add(selectobject_set(brush, eht));
    const U_POINTL pts[] = {{8, 40}, {40, 40}, {24, 60}};
    // (8,40)-(40,60) is the box around the three points.
    add(U_EMRPOLYGON_set(U_RECTL{8, 40, 40, 60}, 3, pts));
  }
  if (parts.text) {
    // UTF-16 code units, zero-terminated within the U_LF_FACESIZE array.
    uint16_t face[U_LF_FACESIZE] = {'L', 'i', 'b', 'e', 'r', 'a', 't', 'i', 'o', 'n', ' ', 'S', 'a', 'n', 's', 0};
    // A negative height of -20 requests a character height of 20 logical units.
    U_LOGFONT lf = logfont_set(-20, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, 0, 0, 0, 0, face);
    add(extcreatefontindirectw_set(&font, eht, reinterpret_cast<const char*>(&lf), nullptr));
    add(selectobject_set(font, eht));
    add(U_EMRSETTEXTCOLOR_set(colorref3_set(0, 0, 0)));
    add(U_EMRSETBKMODE_set(U_TRANSPARENT));
    add(U_EMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
    uint16_t text[] = {'A', 'b', 0};
    // One advance width for each of the 2 characters, from the same height and weight as the font.
    uint32_t* dx = dx_set(-20, U_FW_NORMAL, 2);
    // With textClipped, the options and rectangle (40,10)-(60,50) ask for clipping around the
    // reference point (50,20). Otherwise no clip rectangle is given.
    char* emrtext = emrtext_set(point32_set(50, 20), 2, 2, text, parts.textClipped ? U_ETO_CLIPPED : U_ETO_NONE,
                                parts.textClipped ? U_RECTL{40, 10, 60, 50} : U_RCL_DEF, dx);
    free(dx);
    add(U_EMREXTTEXTOUTW_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(emrtext)));
    free(emrtext);
  }
  if (parts.dib) {
    Dib d = YellowDib();
    // The 4 by 4 yellow DIB is stretched to 32 by 20 at (60,40) with SRCCOPY.
    add(U_EMRSTRETCHDIBITS_set(U_RCL_DEF, point32_set(60, 40), point32_set(32, 20), point32_set(0, 0),
                               point32_set(4, 4), U_DIB_RGB_COLORS, U_SRCCOPY, d.bmi, uint32_t(d.px.size()),
                               d.px.data()));
    free(d.bmi);
  }
  if (parts.badSize) {
    const U_POINTL pts[] = {{0, 0}, {10, 0}, {10, 10}};
    char* rec = U_EMRPOLYGON_set(U_RECTL{0, 0, 10, 10}, 3, pts);
    const std::uint32_t many = 1000;
    // Offset 24 skips the type, the size and the 16-byte bounds to reach the point count. 1000
    // points would need 8000 bytes, while the record holds 3.
    std::memcpy(rec + 24, &many, 4);  // cptl past the record's end
    add(rec);
  }
  // The end record must be appended before emf_finish writes the file. Only after both are the
  // track and the handle table freed.
  add(U_EMREOF_set(0, nullptr, et));
  Check(emf_finish(et, eht));
  emf_free(&et);
  emf_htable_free(&eht);
  return ReadAndRemove(name);
}

// Draws the same parts as MakeEmf in WMF records with 16-bit coordinates. worldTransform, comment
// and textClipped are never read here. placeable decides whether the header states a physical
// size.
std::string MakeWmf(const MetafileParts& parts, bool placeable) {
  const std::string name = TempName();
  WMFTRACK* wt = nullptr;
  WMFHANDLES* wht = nullptr;
  Check(wmf_start(name.c_str(), 4096, 4096, &wt));
  Check(wmf_htable_create(64, 64, &wht));
  // The pair is 1 by 64/96 inch, which at the 96 units per inch passed next is 96 by 64 units. A
  // null pair gives the header without a size. The pair is freed once the header is appended.
  U_PAIRF* inches = placeable ? U_PAIRF_set(1.0f, 64.0f / 96) : nullptr;
  Check(wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(inches, 96)), wt, 1));
  free(inches);
  auto add = [&](char* rec) { Check(wmf_append(reinterpret_cast<U_METARECORD*>(rec), wt, 1)); };
  add(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
  add(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
  add(U_WMRSETWINDOWEXT_set(point16_set(96, 64)));
  if (parts.unknownRecord) {
    // A record type that the format leaves undefined (0x3A), 5 words.
    const unsigned char raw[10] = {5, 0, 0, 0, 0x3A, 0x00, 1, 2, 3, 4};
    char* rec = static_cast<char*>(malloc(sizeof raw));
    std::memcpy(rec, raw, sizeof raw);
    add(rec);
  }
  // As in MakeEmf, brush is reused by every shape that creates one.
  uint32_t pen = 0, brush = 0, font = 0;
  if (parts.redRectangle) {
    add(wcreatepenindirect_set(&pen, wht, U_PEN_set(U_PS_SOLID, 1, colorref3_set(0, 0, 0))));
    add(wselectobject_set(pen, wht));
    add(wcreatebrushindirect_set(&brush, wht, U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(255, 0, 0), 0)));
    add(wselectobject_set(brush, wht));
    add(U_WMRRECTANGLE_set(U_RECT16{8, 8, 40, 32}));
  }
  // A created null pen stands in for the stock one MakeEmf selects. It is made once when either
  // the ellipse or the polygon is drawn, and both use it.
  if (parts.blueEllipse || parts.greenPolygon) {
    add(wcreatepenindirect_set(&pen, wht, U_PEN_set(U_PS_NULL, 1, colorref3_set(0, 0, 0))));
    add(wselectobject_set(pen, wht));
  }
  if (parts.blueEllipse) {
    add(wcreatebrushindirect_set(&brush, wht, U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(0, 0, 255), 0)));
    add(wselectobject_set(brush, wht));
    add(U_WMRELLIPSE_set(U_RECT16{48, 8, 88, 56}));
  }
  if (parts.greenPolygon) {
    add(wcreatebrushindirect_set(&brush, wht, U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(0, 255, 0), 0)));
    add(wselectobject_set(brush, wht));
    const U_POINT16 pts[] = {{8, 40}, {40, 40}, {24, 60}};
    // The WMF polygon record carries no bounds, only the count and the points.
    add(U_WMRPOLYGON_set(3, pts));
  }
  if (parts.text) {
    // The face stays 8-bit here, unlike the UTF-16 name in the EMF path. uf is freed after its
    // record is built.
    char face[] = "Liberation Sans";
    U_FONT* uf = U_FONT_set(-20, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, 0, 0, 0, 0, face);
    add(wcreatefontindirect_set(&font, wht, uf));
    free(uf);
    add(wselectobject_set(font, wht));
    add(U_WMRSETTEXTCOLOR_set(colorref3_set(0, 0, 0)));
    add(U_WMRSETBKMODE_set(U_TRANSPARENT));
    add(U_WMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
    // Plain TEXTOUT takes only a position and the string, with no clip rectangle or spacing array.
    char text[] = "Ab";
    add(U_WMRTEXTOUT_set(point16_set(50, 20), text));
  }
  if (parts.dib) {
    Dib d = YellowDib();
    add(U_WMRSTRETCHDIB_set(point16_set(60, 40), point16_set(32, 20), point16_set(0, 0), point16_set(4, 4),
                            U_DIB_RGB_COLORS, U_SRCCOPY, d.bmi, uint32_t(d.px.size()), d.px.data()));
    free(d.bmi);
  }
  if (parts.badSize) {
    const U_POINT16 pts[] = {{0, 0}, {10, 0}, {10, 10}};
    char* rec = U_WMRPOLYGON_set(3, pts);
    const std::uint16_t many = 1000;
    // Offset 6 skips the 4-byte size and the 2-byte function to reach the point count. 1000 points
    // need 4000 bytes, while the record holds 3.
    std::memcpy(rec + 6, &many, 2);  // the point count past the record's end
    add(rec);
  }
  // As in MakeEmf, the EOF record and wmf_finish come before the frees and the read.
  add(U_WMREOF_set());
  Check(wmf_finish(wt));
  wmf_free(&wt);
  wmf_htable_free(&wht);
  return ReadAndRemove(name);
}

// ---------------------------------------------------------------------------
// One record family each.

namespace {

U_COLORREF Red() { return colorref3_set(255, 0, 0); }
U_COLORREF Blue() { return colorref3_set(0, 0, 255); }
U_COLORREF Green() { return colorref3_set(0, 255, 0); }
// Splits 0xRRGGBB into its bytes, e.g. 0x102030 gives red 0x10, green 0x20, blue 0x30.
U_COLORREF Rgb(std::uint32_t rgb) { return colorref3_set(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A record the writer has no function for, or writes otherwise than the
// format's description: its words after size and function.
char* WmfRaw(std::uint16_t function, const std::vector<std::uint16_t>& words) {
  // Size counts 16-bit words: 2 for the size field, 1 for the function, plus the payload. Two
  // payload words give 5 words, 10 bytes. The buffer is malloc'd and handed to Add like setter
  // output.
  const std::uint32_t size = std::uint32_t(3 + words.size());
  char* rec = static_cast<char*>(malloc(size * 2));
  std::memcpy(rec, &size, 4);
  std::memcpy(rec + 4, &function, 2);
  if (!words.empty()) std::memcpy(rec + 6, words.data(), words.size() * 2);
  return rec;
}

// EMF records put the type before the size and count in bytes: 8 for type and size plus 4 per
// field, so {7} gives a 12-byte record.
char* EmfRaw(std::uint32_t type, const std::vector<std::uint32_t>& fields) {
  const std::uint32_t size = std::uint32_t(8 + fields.size() * 4);
  char* rec = static_cast<char*>(malloc(size));
  std::memcpy(rec, &type, 4);
  std::memcpy(rec + 4, &size, 4);
  if (!fields.empty()) std::memcpy(rec + 8, fields.data(), fields.size() * 4);
  return rec;
}

// An EMF of 96 by 64 pixels at 96 pixels per inch; `mapped`: MM_ANISOTROPIC
// with `window` onto a viewport of 96 by 64.
class EmfOut {
 public:
  // When mapped is false the default mapping stays, and the caller sets its own. The null pen
  // selected last leaves every later rectangle without an outline, so fills alone decide the
  // picture.
  explicit EmfOut(bool mapped = true, U_SIZEL window = {96, 64}) : name_(TempName()) {
    Check(emf_start(name_.c_str(), 4096, 4096, &et_));
    Check(emf_htable_create(64, 64, &eht_));
    const U_RECTL bounds{0, 0, 95, 63};
    const U_RECTL frame{0, 0, 2540, 64 * 2540 / 96};
    Add(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(960, 480), sizel_set(254, 127), 0));
    if (mapped) {
      Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
      Add(U_EMRSETWINDOWEXTEX_set(window));
      Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(96, 64)));
    }
    Add(selectobject_set(U_NULL_PEN, eht_));
  }
  // Releases the track, the handle table and the file when Finish did not run, e.g. after a record
  // threw. After Finish the file is already gone, so the unlink has nothing left to remove.
  ~EmfOut() {
    if (et_) emf_free(&et_);
    if (eht_) emf_htable_free(&eht_);
    unlink(name_.c_str());
  }
  // Every record, raw or from a setter, passes through here with the flag 1. A failed append
  // throws, and the rest is left to the destructor.
  void Add(char* rec) { Check(emf_append(reinterpret_cast<U_ENHMETARECORD*>(rec), et_, 1)); }
  // The brush is selected right after it is created, so each call replaces the current brush.
  // Earlier brushes are not deleted.
  void Brush(U_LOGBRUSH lb) {
    std::uint32_t ih = 0;
    Add(createbrushindirect_set(&ih, eht_, lb));
    Add(selectobject_set(ih, eht_));
  }
  void Solid(U_COLORREF c) { Brush(logbrush_set(U_BS_SOLID, c, 0)); }
  void Rect(int l, int t, int r, int b) { Add(U_EMRRECTANGLE_set(U_RECTL{l, t, r, b})); }
  // (-10,-10)-(110,80) overshoots the 96 by 64 window on every side, so the fill covers everything
  // the clip lets through.
  void FillAll(U_COLORREF c) {
    Solid(c);
    Rect(-10, -10, 110, 80);
  }
  EMFHANDLES* Handles() { return eht_; }
  // Must be the last call: it writes EOF and the file, frees the writer state and returns the
  // bytes.
  std::string Finish() {
    Add(U_EMREOF_set(0, nullptr, et_));
    Check(emf_finish(et_, eht_));
    emf_free(&et_);
    emf_htable_free(&eht_);
    return ReadAndRemove(name_);
  }

 private:
  std::string name_;
  EMFTRACK* et_ = nullptr;
  EMFHANDLES* eht_ = nullptr;
};

// A placeable WMF of 96 by 64 pixels at `dpi` units per inch (or, not
// `placeable`, without that header); `mapped`: MM_ANISOTROPIC with the
// window (0,0) 96 by 64.
class WmfOut {
 public:
  // dpi goes into the header as units per inch. With placeable, the header also states 1 by 64/96
  // inch, so at 1440 per inch the picture spans 1440 by 960 units. The null pen is created as an
  // object, so it is the first handle the table gives out.
  explicit WmfOut(unsigned dpi = 96, bool mapped = true, bool placeable = true) : name_(TempName()) {
    Check(wmf_start(name_.c_str(), 4096, 4096, &wt_));
    Check(wmf_htable_create(64, 64, &wht_));
    U_PAIRF* inches = placeable ? U_PAIRF_set(1.0f, 64.0f / 96) : nullptr;
    Check(wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(inches, dpi)), wt_, 1));
    free(inches);
    if (mapped) {
      Add(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
      Add(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
      Add(U_WMRSETWINDOWEXT_set(point16_set(96, 64)));
    }
    std::uint32_t pen = 0;
    Add(wcreatepenindirect_set(&pen, wht_, U_PEN_set(U_PS_NULL, 1, colorref3_set(0, 0, 0))));
    Add(wselectobject_set(pen, wht_));
  }
  ~WmfOut() {
    if (wt_) wmf_free(&wt_);
    if (wht_) wmf_htable_free(&wht_);
    unlink(name_.c_str());
  }
  void Add(char* rec) { Check(wmf_append(reinterpret_cast<U_METARECORD*>(rec), wt_, 1)); }
  // A new object written without the writer's help: its slot.
  std::uint32_t Slot() {
    // Takes the next handle-table entry for an object that a raw record just created, so later
    // writer-made objects are numbered after it. Returns one less than the number
    // wmf_htable_insert fills in. Callers must add the raw create record first and call this right
    // after it.
    std::uint32_t ih = 0;
    Check(wmf_htable_insert(&ih, wht_));
    return ih - 1;
  }
  // Selects by the index a create helper filled in or Slot returned.
  void Select(std::uint32_t slot) { Add(wselectobject_set(slot, wht_)); }
  void Brush(U_WLOGBRUSH lb) {
    std::uint32_t ih = 0;
    Add(wcreatebrushindirect_set(&ih, wht_, lb));
    Select(ih);
  }
  void Solid(U_COLORREF c) { Brush(U_WLOGBRUSH_set(U_BS_SOLID, c, 0)); }
  void Rect(int l, int t, int r, int b) {
    // Coordinates narrow to 16 bits. The values passed in this file, at most 4500 in size, fit.
    Add(U_WMRRECTANGLE_set(U_RECT16{std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)}));
  }
  // Same overshoot as EmfOut::FillAll, covering the whole 96 by 64 window.
  void FillAll(U_COLORREF c) {
    Solid(c);
    Rect(-10, -10, 110, 80);
  }
  WMFHANDLES* Handles() { return wht_; }
  std::string Finish() {
    Add(U_WMREOF_set());
    Check(wmf_finish(wt_));
    wmf_free(&wt_);
    wmf_htable_free(&wht_);
    return ReadAndRemove(name_);
  }

 private:
  std::string name_;
  WMFTRACK* wt_ = nullptr;
  WMFHANDLES* wht_ = nullptr;
};

// A BITMAPINFO of w by h at 24 bits, and its pixels of one colour.
struct Dib24 {
  U_BITMAPINFO* bmi;
  std::vector<char> px;
};
Dib24 SolidDib(int w, int h, std::uint32_t rgb) {
  Dib24 d;
  // Rows are padded to a multiple of 4 bytes. w = 4 gives 12 bytes, no padding; w = 64 gives 192,
  // also none; w = 2 would give 6, rounded to 8.
  const int stride = (w * 3 + 3) / 4 * 4;
  d.bmi = bitmapinfo_set(bitmapinfoheader_set(w, h, 1, 24, U_BI_RGB, std::uint32_t(stride * h), 0, 0, 0, 0), nullptr);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      d.px.push_back(char(rgb & 0xFF));
      d.px.push_back(char((rgb >> 8) & 0xFF));
      d.px.push_back(char(rgb >> 16));
    }
    // Resizing to stride × rows after each row zero-fills the row's padding. Pixel bytes go blue,
    // green, red, taken from 0xRRGGBB.
    d.px.resize(std::size_t(stride * (y + 1)), '\0');
  }
  return d;
}

// The 2 by 2 pattern: top row red, green; bottom row blue, yellow (the
// DIB's rows go bottom-up).
Dib24 Tile2() {
  Dib24 d;
  // Two rows of 8 bytes: 6 bytes of pixels plus 2 of padding each, 16 bytes in all.
  d.bmi = bitmapinfo_set(bitmapinfoheader_set(2, 2, 1, 24, U_BI_RGB, 16, 0, 0, 0, 0), nullptr);
  const unsigned char rows[16] = {255, 0, 0,   0, 255, 255, 0, 0,   // blue, yellow
                                  0,   0, 255, 0, 255, 0,   0, 0};  // red, green
  d.px.assign(reinterpret_cast<const char*>(rows), reinterpret_cast<const char*>(rows) + 16);
  return d;
}

// The one-bit 8 by 8 pattern, left four columns 0 bits: its DIB (a colour
// table of black and white) and the rows of it.
struct Dib1 {
  U_BITMAPINFO* bmi;
  std::vector<char> px;
};
Dib1 MonoDib() {
  Dib1 d;
  U_RGBQUAD colours[2] = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0)};
  // Two colour-table entries, black then white. Each row is 1 byte of bits padded to 4, so 8 rows
  // give the 32 bytes stated in the header.
  d.bmi = bitmapinfo_set(bitmapinfoheader_set(8, 8, 1, 1, U_BI_RGB, 32, 0, 0, 2, 0), colours);
  for (int y = 0; y < 8; ++y) d.px.insert(d.px.end(), {char(0x0F), 0, 0, 0});
  return d;
}

// (10,10)-(30,30) and (50,20)-(80,50) as a region holds them: in bands of
// rows, left to right.
// The writer gives this record the function of SETWINDOWEXT.
char* WmfSetViewportExt(int x, int y) { return WmfRaw(0x020E, {std::uint16_t(y), std::uint16_t(x)}); }

// The words of a packed DIB: its BITMAPINFO (header and colour table) and pixels.
std::vector<std::uint16_t> PackedDib(const U_BITMAPINFO* bmi, std::size_t bmiSize, const std::vector<char>& px) {
  // Joins the info block and pixels, pads to even length, and packs byte pairs little-endian into
  // words. MonoDib's 40-byte header, 8-byte colour table and 32 pixel bytes make 80 bytes, 40
  // words. bmiSize comes from the caller, who knows how much colour table follows the header.
  std::string dib(reinterpret_cast<const char*>(bmi), bmiSize);
  dib.append(px.begin(), px.end());
  if (dib.size() % 2) dib += '\0';
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i < dib.size(); i += 2)
    words.push_back(std::uint16_t(std::uint8_t(dib[i]) | (std::uint8_t(dib[i + 1]) << 8)));
  return words;
}

// The squares split at every row where either one begins or ends: rows 10-20 hold the first, 20-30
// both, 30-50 the second. That gives four rectangles in three bands.
std::vector<U_RECTL> ClipRegionRects() {
  return {U_RECTL{10, 10, 30, 20}, U_RECTL{10, 20, 30, 30}, U_RECTL{50, 20, 80, 30}, U_RECTL{50, 30, 80, 50}};
}

U_RECTL Bounds(const std::vector<U_RECTL>& rects) {
  // rects must not be empty, since rects[0] seeds the result. For ClipRegionRects the box is
  // (10,10)-(80,50).
  U_RECTL b = rects[0];
  for (const U_RECTL& r : rects) {
    b.left = std::min(b.left, r.left), b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right), b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

char* EmfRegion(int mode, std::vector<U_RECTL> rects) {
  // mode is the combine mode of the EXTSELECTCLIPRGN record. The region data is freed once the
  // record is built.
  PU_RGNDATA data = rgndata_set(rgndataheader_set(std::uint32_t(rects.size()), Bounds(rects)), rects.data());
  char* rec = U_EMREXTSELECTCLIPRGN_set(std::uint32_t(mode), data);
  free(data);
  return rec;
}

// A region object as the format describes it (the writer's own leaves out
// two bytes of ObjectCount), of the rectangles' bands: rectangles with the
// same rows make one scan.
char* WmfRegion(const std::vector<U_RECTL>& rects) {
  // Consecutive rectangles with the same top and bottom form one scan. A scan holds its count of x
  // values, its top and bottom, the left-right pairs, and the count again. ClipRegionRects gives
  // scans of 2, 4 and 2 x values: 6 + 8 + 6 = 20 words, ScanCount 3 and MaxScan 2. Equal bands
  // that are not adjacent in rects become separate scans.
  std::vector<std::uint16_t> scans;
  std::uint16_t count = 0, most = 0;
  for (std::size_t i = 0; i < rects.size();) {
    std::size_t j = i;
    std::vector<std::uint16_t> xs;
    while (j < rects.size() && rects[j].top == rects[i].top && rects[j].bottom == rects[i].bottom) {
      xs.push_back(std::uint16_t(rects[j].left));
      xs.push_back(std::uint16_t(rects[j].right));
      ++j;
    }
    scans.insert(scans.end(), {std::uint16_t(xs.size()), std::uint16_t(rects[i].top), std::uint16_t(rects[i].bottom)});
    scans.insert(scans.end(), xs.begin(), xs.end());
    scans.push_back(std::uint16_t(xs.size()));
    ++count;
    most = std::max(most, std::uint16_t(xs.size() / 2));
    i = j;
  }
  // nextInChain, ObjectType, ObjectCount (two words), RegionSize, ScanCount,
  // MaxScan, the bounds.
  const U_RECTL b = Bounds(rects);
  std::vector<std::uint16_t> w = {0,
                                  6,
                                  0,
                                  0,
                                  0,
                                  count,
                                  most,
                                  std::uint16_t(b.left),
                                  std::uint16_t(b.top),
                                  std::uint16_t(b.right),
                                  std::uint16_t(b.bottom)};
  w.insert(w.end(), scans.begin(), scans.end());
  // RegionSize is the object's bytes including its header. It is patched in once the scans are
  // known: 11 + 20 = 31 words, 62 bytes for ClipRegionRects.
  w[4] = std::uint16_t(w.size() * 2);
  return WmfRaw(0x06FF, w);
}

}  // namespace

// The blue background colour and the opaque or transparent mode govern the gaps between the red
// hatch lines. A non-zero originX moves the brush origin horizontally.
std::string HatchEmf(int hatch, bool opaque, int originX) {
  EmfOut out;
  out.Add(U_EMRSETBKCOLOR_set(Blue()));
  out.Add(U_EMRSETBKMODE_set(opaque ? U_OPAQUE : U_TRANSPARENT));
  if (originX) out.Add(U_EMRSETBRUSHORGEX_set(point32_set(originX, 0)));
  out.Brush(logbrush_set(U_BS_HATCHED, Red(), hatch));
  out.Rect(8, 8, 88, 56);
  return out.Finish();
}

std::string HatchWmf(int hatch, bool opaque) {
  WmfOut out;
  out.Add(U_WMRSETBKCOLOR_set(Blue()));
  out.Add(U_WMRSETBKMODE_set(opaque ? U_OPAQUE : U_TRANSPARENT));
  out.Brush(U_WLOGBRUSH_set(U_BS_HATCHED, Red(), std::uint16_t(hatch)));
  out.Rect(8, 8, 88, 56);
  return out.Finish();
}

std::string DibPatternEmf(bool halved, int originX) {
  // halved maps a 48 by 32 window onto the 96 by 64 viewport, doubling every unit. The rectangle
  // (4,4)-(44,28) then lands where the unhalved (8,8)-(88,56) does.
  EmfOut out(true, halved ? sizel_set(48, 32) : sizel_set(96, 64));
  if (originX) out.Add(U_EMRSETBRUSHORGEX_set(point32_set(originX, 0)));
  Dib24 tile = Tile2();
  std::uint32_t ih = 0;
  out.Add(createdibpatternbrushpt_set(&ih, out.Handles(), U_DIB_RGB_COLORS, tile.bmi, std::uint32_t(tile.px.size()),
                                      tile.px.data()));
  // The tile's info block is freed once the brush record is built.
  free(tile.bmi);
  out.Add(selectobject_set(ih, out.Handles()));
  if (halved)
    out.Rect(4, 4, 44, 28);
  else
    out.Rect(8, 8, 88, 56);
  return out.Finish();
}

std::string DibPatternWmf() {
  WmfOut out;
  Dib24 tile = Tile2();
  std::uint32_t ih = 0;
  out.Add(wcreatedibpatternbrush_srcdib_set(&ih, out.Handles(), U_DIB_RGB_COLORS, tile.bmi,
                                            std::uint32_t(tile.px.size()), tile.px.data()));
  free(tile.bmi);
  out.Select(ih);
  out.Rect(8, 8, 88, 56);
  return out.Finish();
}

// One one-bit brush fills both halves, under a blue background. The text colour is green for the
// left half and red for the right, so the output shows which bit value takes the text colour and
// which the background.
std::string MonoPatternEmf() {
  EmfOut out;
  out.Add(U_EMRSETBKCOLOR_set(Blue()));
  out.Add(U_EMRSETTEXTCOLOR_set(Green()));
  Dib1 mono = MonoDib();
  std::uint32_t ih = 0;
  out.Add(createmonobrush_set(&ih, out.Handles(), U_DIB_RGB_COLORS, mono.bmi, std::uint32_t(mono.px.size()),
                              mono.px.data()));
  free(mono.bmi);
  out.Add(selectobject_set(ih, out.Handles()));
  out.Rect(8, 8, 48, 56);
  out.Add(U_EMRSETTEXTCOLOR_set(Red()));
  out.Rect(48, 8, 88, 56);
  return out.Finish();
}

std::string MonoPatternWmf(bool dib) {
  WmfOut out;
  out.Add(U_WMRSETBKCOLOR_set(Blue()));
  out.Add(U_WMRSETTEXTCOLOR_set(Green()));
  std::uint32_t ih = 0;
  if (dib) {
    // Style and ColorUsage, then the DIB (the writer would want a device
    // bitmap for this style).
    Dib1 mono = MonoDib();
    std::vector<std::uint16_t> words = {U_BS_PATTERN, U_DIB_RGB_COLORS};
    // 40 + 2 * 4 is the 40-byte header plus two 4-byte colour-table entries.
    const std::vector<std::uint16_t> packed = PackedDib(mono.bmi, 40 + 2 * 4, mono.px);
    words.insert(words.end(), packed.begin(), packed.end());
    free(mono.bmi);
    out.Add(WmfRaw(0x0142, words));
    // The brush record was written raw, so Slot registers its table entry and gives the index to
    // select.
    ih = out.Slot();
  } else {
    // Eight 2-byte rows, each 0x0F then a zero byte, the same bits the DIB variant holds.
    const char rows[16] = {0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0};
    U_BITMAP16* bm = U_BITMAP16_set(0, 8, 8, 2, 1, rows);
    out.Add(wcreatepatternbrush_set(&ih, out.Handles(), bm, const_cast<char*>(rows)));
    free(bm);
  }
  out.Select(ih);
  out.Rect(8, 8, 48, 56);
  out.Add(U_WMRSETTEXTCOLOR_set(Red()));
  out.Rect(48, 8, 88, 56);
  return out.Finish();
}

// Each case sets up a clip, then a red fill over the whole picture shows what the clip lets
// through. SaveRestore draws its own content and returns early.
std::string ClipEmf(Clip clip) {
  EmfOut out;
  switch (clip) {
    case Clip::Intersect:
      out.Add(U_EMRINTERSECTCLIPRECT_set(U_RECTL{20, 10, 60, 40}));
      break;
    case Clip::Exclude:
      out.Add(U_EMREXCLUDECLIPRECT_set(U_RECTL{20, 10, 60, 40}));
      break;
    case Clip::Region:
      out.Add(EmfRegion(U_RGN_COPY, ClipRegionRects()));
      break;
    case Clip::Path:
      out.Add(U_EMRBEGINPATH_set());
      out.Add(U_EMRELLIPSE_set(U_RECTL{16, 8, 80, 56}));
      out.Add(U_EMRENDPATH_set());
      out.Add(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
      break;
    case Clip::SaveRestore:
      // The clip is set after SAVEDC, so RESTOREDC with -1 drops it, and the blue rectangle
      // (40,10)-(90,50) is drawn unclipped.
      out.Add(U_EMRSAVEDC_set());
      out.Add(U_EMRINTERSECTCLIPRECT_set(U_RECTL{10, 10, 30, 30}));
      out.FillAll(Red());
      out.Add(U_EMRRESTOREDC_set(-1));
      out.Solid(Blue());
      out.Rect(40, 10, 90, 50);
      return out.Finish();
    case Clip::Offset:
      out.Add(U_EMRINTERSECTCLIPRECT_set(U_RECTL{10, 10, 30, 30}));
      // Moving by (40,20) turns the clip (10,10)-(30,30) into (50,30)-(70,50).
      out.Add(U_EMROFFSETCLIPRGN_set(point32_set(40, 20)));
      break;
    case Clip::Meta:
      // The two rectangles, the one fixed as meta region and the one copied after it, overlap in
      // (40,20)-(60,50).
      out.Add(U_EMRINTERSECTCLIPRECT_set(U_RECTL{10, 10, 60, 50}));
      out.Add(U_EMRSETMETARGN_set());
      out.Add(EmfRegion(U_RGN_COPY, {U_RECTL{40, 20, 90, 60}}));
      break;
    case Clip::Reset:
      out.Add(U_EMRINTERSECTCLIPRECT_set(U_RECTL{10, 10, 30, 30}));
      // A region size of 0 with copy mode, written raw, so the record carries no region data.
      out.Add(EmfRaw(U_EMR_EXTSELECTCLIPRGN, {0, U_RGN_COPY}));
      break;
  }
  out.FillAll(Red());
  return out.Finish();
}

// Path, Meta and Reset reach the default and throw, so callers must not ask for them in a WMF.
std::string ClipWmf(Clip clip) {
  WmfOut out;
  auto rect = [](int l, int t, int r, int b) {
    return U_RECT16{std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
  };
  switch (clip) {
    case Clip::Intersect:
      out.Add(U_WMRINTERSECTCLIPRECT_set(rect(20, 10, 60, 40)));
      break;
    case Clip::Exclude:
      out.Add(U_WMREXCLUDECLIPRECT_set(rect(20, 10, 60, 40)));
      break;
    case Clip::Region: {
      // The raw region object takes the next handle. Slot registers it and gives the index
      // SELECTCLIPREGION names.
      out.Add(WmfRegion(ClipRegionRects()));
      out.Add(U_WMRSELECTCLIPREGION_set(std::uint16_t(out.Slot())));
      break;
    }
    case Clip::SaveRestore:
      out.Add(U_WMRSAVEDC_set());
      out.Add(U_WMRINTERSECTCLIPRECT_set(rect(10, 10, 30, 30)));
      out.FillAll(Red());
      out.Add(U_WMRRESTOREDC_set(-1));
      out.Solid(Blue());
      out.Rect(40, 10, 90, 50);
      return out.Finish();
    case Clip::Offset:
      out.Add(U_WMRINTERSECTCLIPRECT_set(rect(10, 10, 30, 30)));
      out.Add(U_WMROFFSETCLIPRGN_set(point16_set(40, 20)));
      break;
    default:
      throw std::logic_error("no such clip in a Windows metafile");
  }
  out.FillAll(Red());
  return out.Finish();
}

// The clip (10,10)-(60,50) is combined with (40,20)-(90,60) by mode. The two overlap in
// (40,20)-(60,50).
std::string RegionModeEmf(int mode) {
  EmfOut out;
  out.Add(U_EMRINTERSECTCLIPRECT_set(U_RECTL{10, 10, 60, 50}));
  out.Add(EmfRegion(mode, {U_RECTL{40, 20, 90, 60}}));
  out.FillAll(Red());
  return out.Finish();
}

// Every case builds a WmfOut without the default mapping and sets its own. Most cases come to a
// red rectangle at (8,8)-(40,32) of a 96 by 64 picture.
std::string MappedWmf(Mapping mapping) {
  switch (mapping) {
    case Mapping::Twips: {
      // At 1440 units per inch with a 1440 by 960 window, one unit is 1/15 pixel, so
      // (120,120)-(600,480) comes to (8,8)-(40,32).
      WmfOut out(1440, false);
      out.Add(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
      out.Add(U_WMRSETWINDOWEXT_set(point16_set(1440, 960)));
      out.Solid(Red());
      out.Rect(120, 120, 600, 480);
      return out.Finish();
    }
    case Mapping::Viewport: {
      // The 48 by 32 window onto a 96 by 64 viewport doubles units, and the viewport origin adds
      // 8: (4,4)-(20,16) becomes (16,16)-(48,40).
      WmfOut out(96, false);
      out.Add(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
      out.Add(U_WMRSETWINDOWEXT_set(point16_set(48, 32)));
      out.Add(U_WMRSETVIEWPORTORG_set(point16_set(8, 8)));
      out.Add(WmfSetViewportExt(96, 64));
      out.Solid(Red());
      out.Rect(4, 4, 20, 16);
      return out.Finish();
    }
    case Mapping::Offsets: {
      // Window (100,100) 96 by 64, viewport 96 by 64, reached the long way.
      WmfOut out(96, false);
      // The origins add up to (100,100) and (0,0). 192 by 128 scaled down by 2 gives 96 by 64, and
      // 48 by 32 scaled up by 2 gives 96 by 64. The rectangle less (100,100) is (8,8)-(40,32).
      out.Add(U_WMRSETWINDOWORG_set(point16_set(50, 60)));
      out.Add(U_WMROFFSETWINDOWORG_set(point16_set(50, 40)));
      out.Add(U_WMRSETWINDOWEXT_set(point16_set(192, 128)));
      out.Add(U_WMRSCALEWINDOWEXT_set(point16_set(2, 2), point16_set(1, 1)));
      out.Add(U_WMRSETVIEWPORTORG_set(point16_set(-4, 2)));
      out.Add(U_WMROFFSETVIEWPORTORG_set(point16_set(4, -2)));
      out.Add(WmfSetViewportExt(48, 32));
      out.Add(U_WMRSCALEVIEWPORTEXT_set(point16_set(1, 1), point16_set(2, 2)));
      out.Solid(Red());
      out.Rect(108, 108, 140, 132);
      return out.Finish();
    }
    case Mapping::Isotropic: {
      // The scales are 96 / 300 = 0.32 and 64 / 100 = 0.64. Isotropic mode uses the smaller on
      // both axes, so (25,25)-(125,100) becomes (8,8)-(40,32).
      WmfOut out(96, false);
      out.Add(U_WMRSETMAPMODE_set(U_MM_ISOTROPIC));
      out.Add(U_WMRSETWINDOWEXT_set(point16_set(300, 100)));
      out.Add(WmfSetViewportExt(96, 64));
      out.Solid(Red());
      out.Rect(25, 25, 125, 100);
      return out.Finish();
    }
    case Mapping::LoMetric: {
      // Units are 0.1 mm with y growing upward, hence the negative y values. 21 units are 2.1 mm,
      // about 7.9 pixels at 96 per inch, and 106 are about 40.
      WmfOut out(96, false);
      out.Add(U_WMRSETMAPMODE_set(U_MM_LOMETRIC));
      out.Solid(Red());
      out.Rect(21, -21, 106, -85);
      return out.Finish();
    }
    case Mapping::Text: {
      // MM_TEXT uses no window or viewport, so the coordinates are device units in a header that
      // states 192 units per inch.
      WmfOut out(192, false);
      out.Add(U_WMRSETMAPMODE_set(U_MM_TEXT));
      out.Solid(Red());
      out.Rect(8, 8, 40, 32);
      return out.Finish();
    }
  }
  // Reached only for a value outside the enumeration.
  throw std::logic_error("no such mapping");
}

std::string OwnViewportWmf(OwnViewport viewport) {
  // The 1440 per inch header and the 1440 by 960 window fix the picture. Each case then sets a
  // viewport of its own, and the same rectangle is drawn in all of them.
  WmfOut out(1440, false);
  out.Add(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
  out.Add(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
  out.Add(U_WMRSETWINDOWEXT_set(point16_set(1440, 960)));
  switch (viewport) {
    case OwnViewport::Logical:
      out.Add(U_WMRSETVIEWPORTORG_set(point16_set(0, 0)));
      out.Add(WmfSetViewportExt(1440, 960));
      break;
    case OwnViewport::Far:
      out.Add(U_WMRSETVIEWPORTORG_set(point16_set(2000, 2000)));
      break;
    case OwnViewport::Half:
      out.Add(WmfSetViewportExt(720, 480));
      break;
    case OwnViewport::Scaled:
      out.Add(U_WMROFFSETVIEWPORTORG_set(point16_set(500, 500)));
      out.Add(U_WMRSCALEVIEWPORTEXT_set(point16_set(10, 10), point16_set(1, 1)));
      break;
  }
  out.Solid(Red());
  out.Rect(120, 120, 600, 480);
  return out.Finish();
}

// Each pair equals the extent of the rectangle UnframedWmf draws for that case. For example, 3000
// twips is 3000 / 1440 × 96 = 200 pixels, and the Viewport case's 400 by 200 units shrink tenfold
// to 40 by 20.
Unframed UnframedSize(UnframedMapping mapping) {
  switch (mapping) {
    case UnframedMapping::LargeWindow:
      return {"large window", 200, 200};
    case UnframedMapping::UnitWindow:
      return {"unit window", 140, 100};
    case UnframedMapping::NoMapping:
      return {"no mapping", 140, 100};
    case UnframedMapping::Flipped:
      return {"flipped window", 100, 60};
    case UnframedMapping::Viewport:
      return {"viewport", 40, 20};
    case UnframedMapping::Twips:
      return {"twips", 200, 200};
  }
  throw std::logic_error("no such mapping");
}

std::string UnframedWmf(UnframedMapping mapping) {
  // No placeable header here, so only the records say how large the picture is. The lambda sets
  // the map mode along with each window.
  WmfOut out(96, false, false);
  auto window = [&](int x, int y, int w, int h) {
    out.Add(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    out.Add(U_WMRSETWINDOWORG_set(point16_set(std::int16_t(x), std::int16_t(y))));
    out.Add(U_WMRSETWINDOWEXT_set(point16_set(std::int16_t(w), std::int16_t(h))));
  };
  out.Solid(Red());
  switch (mapping) {
    case UnframedMapping::LargeWindow:
      window(0, 0, 3035, 3063);
      out.Rect(100, 100, 300, 300);
      break;
    case UnframedMapping::UnitWindow:
      window(0, 0, 1, 1);
      out.Rect(10, 10, 150, 110);
      break;
    case UnframedMapping::NoMapping:
      out.Rect(10, 10, 150, 110);
      break;
    case UnframedMapping::Flipped:
      window(0, 100, 200, -100);
      out.Rect(20, 20, 120, 80);
      break;
    case UnframedMapping::Viewport:
      window(0, 0, 1000, 1000);
      out.Add(WmfSetViewportExt(100, 100));
      out.Rect(100, 100, 500, 300);
      break;
    case UnframedMapping::Twips:
      window(0, 0, 3035, 3063);
      // MM_TWIPS is set after the window, so the rectangle's 3000 by 3000 units are given in twips
      // with y negative.
      out.Add(U_WMRSETMAPMODE_set(U_MM_TWIPS));
      out.Rect(1500, -1500, 4500, -4500);
      break;
  }
  return out.Finish();
}

namespace {

// Selects a red brush, then adds the bad record, then selects a blue brush. With makesObject, the
// slot the bad record would have filled is then selected, so the rectangle's fill shows how the
// reader treated that object.
std::string BadAmidGoodWmf(char* bad, bool makesObject) {
  WmfOut out;
  out.Solid(Red());
  out.Add(bad);
  const std::uint32_t badSlot = makesObject ? out.Slot() : 0;
  out.Solid(Blue());
  if (makesObject) out.Select(badSlot);
  out.Rect(8, 8, 40, 32);
  return out.Finish();
}

}  // namespace

std::string BadRecordWmf(std::uint8_t function, bool makesObject) {
  // With no payload words, the record is 3 words: its size and the function alone.
  return BadAmidGoodWmf(WmfRaw(function, {}), makesObject);
}

std::string BadRegionWmf() {
  char* region = WmfRegion({U_RECTL{10, 10, 30, 30}});
  std::uint16_t scans = 5;  // ScanCount, of which the record holds one
  // 6 skips the size and the function. 10 more bytes reach word 5, ScanCount, past nextInChain,
  // ObjectType, the two ObjectCount words and RegionSize.
  std::memcpy(region + 6 + 10, &scans, 2);
  return BadAmidGoodWmf(region, true);
}

std::string BadRecordEmf(std::uint32_t type) {
  EmfOut out;
  // Written without the writer's handle table, which never hands out 7 here.
  out.Add(EmfRaw(U_EMR_CREATEBRUSHINDIRECT, {7, U_BS_SOLID, 0xFF0000, 0}));
  out.Solid(Red());
  // The `type` record names object 7 after red is selected. Selecting 7 again then decides whether
  // the rectangle comes out blue or red, depending on what the reader did with it.
  out.Add(EmfRaw(type, {7}));
  out.Add(EmfRaw(U_EMR_SELECTOBJECT, {7}));
  out.Rect(8, 8, 40, 32);
  return out.Finish();
}

// Writes the text record by hand with offDx 0, so it carries no spacing array. Wide text stores
// each character as a low byte followed by a zero byte.
std::string UnspacedTextEmf(bool wide) {
  EmfOut out;
  out.Solid(Red());
  out.Rect(8, 8, 40, 32);
  const std::string text = "0123456789012345678901234567890123456789";
  // rclBounds, iGraphicsMode, exScale, eyScale, then the EMRTEXT: the
  // reference point, nChars, offString, fOptions, rcl, offDx 0, the string.
  const std::size_t bytes = wide ? text.size() * 2 : text.size();
  // offString 76 is the 8-byte record header plus these 17 fields of 4 bytes. 0x3F800000 is 1.0f,
  // for both scales.
  std::vector<std::uint32_t> f = {
      0, 0, 96, 64, U_GM_COMPATIBLE, 0x3F800000, 0x3F800000, 4, 20, std::uint32_t(text.size()), 76, 0, 0, 0, 0, 0, 0};
  // Rounds up to 4 bytes. The 40 characters take 40 or 80 bytes, both already multiples of 4.
  std::string s(bytes + (4 - bytes % 4) % 4, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) s[wide ? i * 2 : i] = text[i];
  for (std::size_t i = 0; i < s.size(); i += 4) {
    std::uint32_t v;
    std::memcpy(&v, &s[i], 4);
    f.push_back(v);
  }
  out.Add(EmfRaw(wide ? U_EMR_EXTTEXTOUTW : U_EMR_EXTTEXTOUTA, f));
  return out.Finish();
}

std::string MappedEmf(Mapping mapping) {
  // Starts without the default mapping. Each case sets its own, and any other mapping throws.
  EmfOut out(false);
  switch (mapping) {
    case Mapping::Isotropic:
      out.Add(U_EMRSETMAPMODE_set(U_MM_ISOTROPIC));
      out.Add(U_EMRSETWINDOWEXTEX_set(sizel_set(300, 100)));
      out.Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(96, 64)));
      out.Solid(Red());
      out.Rect(25, 25, 125, 100);
      break;
    case Mapping::LoMetric:
      out.Add(U_EMRSETMAPMODE_set(U_MM_LOMETRIC));
      out.Solid(Red());
      out.Rect(21, -21, 106, -85);
      break;
    case Mapping::Text:
      // No map mode is set, so it stays at the default, and the window and viewport extents here
      // do not rescale the rectangle.
      out.Add(U_EMRSETWINDOWEXTEX_set(sizel_set(192, 128)));
      out.Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(96, 64)));
      out.Solid(Red());
      out.Rect(8, 8, 40, 32);
      break;
    default:
      throw std::logic_error("no such mapping in an enhanced metafile");
  }
  return out.Finish();
}

// The left 48 columns are first filled in the destination colour, then the pattern colour brush is
// selected. A 64 by 32 blit at (16,16) then spans x 16 to 80, half over that fill and half over
// the blank picture.
std::string RasterEmf(std::uint32_t rop, EmfBlit kind) {
  EmfOut out;
  out.Solid(Rgb(kRopDest));
  out.Rect(0, 0, 48, 64);
  out.Solid(Rgb(kRopPattern));
  const U_POINTL dest = point32_set(16, 16), size = point32_set(64, 32);
  // Tests whether the raster operation's result depends on the source: the op byte is compared
  // with itself shifted by two bits. 0xCC gives 0xCC ^ 0x33 = 0xFF, and & 0x33 is not zero. 0xF0
  // gives 0xF0 ^ 0x3C = 0xCC, and & 0x33 is zero, so no bitmap is attached.
  const bool usesSource = ((rop >> 18) ^ (rop >> 16)) & 0x33;
  Dib24 src = SolidDib(4, 4, kRopSource);
  U_BITMAPINFO* bmi = usesSource ? src.bmi : nullptr;
  const std::uint32_t cb = usesSource ? std::uint32_t(src.px.size()) : 0;
  char* px = usesSource ? src.px.data() : nullptr;
  switch (kind) {
    case EmfBlit::BitBlt:
      // Without stretching the source is as large as the target: a 64 by
      // 32 bitmap then.
      free(src.bmi);
      src = SolidDib(64, 32, kRopSource);
      bmi = usesSource ? src.bmi : nullptr;
      px = usesSource ? src.px.data() : nullptr;
      out.Add(U_EMRBITBLT_set(U_RCL_DEF, dest, size, point32_set(0, 0), xform_set(1, 0, 0, 1, 0, 0), Rgb(0), 0, rop,
                              bmi, usesSource ? std::uint32_t(src.px.size()) : 0, px));
      break;
    case EmfBlit::StretchBlt:
      out.Add(U_EMRSTRETCHBLT_set(U_RCL_DEF, dest, size, point32_set(0, 0), point32_set(4, 4),
                                  xform_set(1, 0, 0, 1, 0, 0), Rgb(0), 0, rop, bmi, cb, px));
      break;
    case EmfBlit::StretchDIBits:
      out.Add(U_EMRSTRETCHDIBITS_set(U_RCL_DEF, dest, size, point32_set(0, 0), point32_set(4, 4), U_DIB_RGB_COLORS, rop,
                                     usesSource ? src.bmi : nullptr, cb, px));
      break;
  }
  free(src.bmi);
  return out.Finish();
}

// Same layout as RasterEmf: the destination colour fills the left 48 columns, the pattern brush is
// selected, and a 64 by 32 operation at (16,16) straddles the edge of that fill.
std::string RasterWmf(std::uint32_t rop, WmfBlit kind) {
  WmfOut out;
  out.Solid(Rgb(kRopDest));
  out.Rect(0, 0, 48, 64);
  out.Solid(Rgb(kRopPattern));
  const U_POINT16 dest = point16_set(16, 16), size = point16_set(64, 32);
  const bool usesSource = ((rop >> 18) ^ (rop >> 16)) & 0x33;
  switch (kind) {
    case WmfBlit::DibBitBlt: {
      Dib24 src = SolidDib(64, 32, kRopSource);
      out.Add(U_WMRDIBBITBLT_set(dest, size, point16_set(0, 0), rop, usesSource ? src.bmi : nullptr,
                                 usesSource ? std::uint32_t(src.px.size()) : 0, usesSource ? src.px.data() : nullptr));
      free(src.bmi);
      break;
    }
    case WmfBlit::DibStretchBlt: {
      Dib24 src = SolidDib(4, 4, kRopSource);
      out.Add(U_WMRDIBSTRETCHBLT_set(dest, size, point16_set(0, 0), point16_set(4, 4), rop,
                                     usesSource ? src.bmi : nullptr, usesSource ? std::uint32_t(src.px.size()) : 0,
                                     usesSource ? src.px.data() : nullptr));
      free(src.bmi);
      break;
    }
    case WmfBlit::StretchDib: {
      Dib24 src = SolidDib(4, 4, kRopSource);
      out.Add(U_WMRSTRETCHDIB_set(dest, size, point16_set(0, 0), point16_set(4, 4), U_DIB_RGB_COLORS, rop, src.bmi,
                                  std::uint32_t(src.px.size()), src.px.data()));
      free(src.bmi);
      break;
    }
    case WmfBlit::PatBlt:
      // PatBlt takes no source, so it always goes without a bitmap.
      out.Add(U_WMRPATBLT_set(dest, size, rop));
      break;
    case WmfBlit::Bitmap16: {
      // The one-bit bitmap has every bit clear, and its 8 bytes per row hold 64 bits. Text and
      // background colours are set first because a one-bit source takes its colours from them.
      out.Add(U_WMRSETTEXTCOLOR_set(Rgb(kRopSource)));
      out.Add(U_WMRSETBKCOLOR_set(Rgb(0xFFFFFF)));
      const std::vector<char> zeros(8 * 32, '\0');
      U_BITMAP16* bm = U_BITMAP16_set(0, 64, 32, 8, 1, zeros.data());
      out.Add(U_WMRBITBLT_set(dest, size, point16_set(0, 0), rop, usesSource ? bm : nullptr));
      free(bm);
      break;
    }
  }
  return out.Finish();
}

// Written field by field: the writer takes a BITMAPINFO's size from its
// header and would cut or overrun the headers these cases hold.
std::string DibEmf(const std::string& bmi, const std::string& bits, int sx, int sy, int sw, int sh, int usage) {
  auto pad4 = [](std::size_t n) { return (n + 3) / 4 * 4; };
  // 80 is the fixed part, 8 bytes of type and size plus the 18 fields below. A 40-byte info block
  // puts the bits at 80 + 40 = 120.
  const std::uint32_t offBmi = 80, offBits = std::uint32_t(offBmi + pad4(bmi.size()));
  // rclBounds, the target's origin, the source, the bitmap's offsets and
  // sizes, iUsage, dwRop, the target's size.
  std::vector<std::uint32_t> fields = {0,
                                       0,
                                       std::uint32_t(-1),
                                       std::uint32_t(-1),
                                       0,
                                       0,
                                       std::uint32_t(sx),
                                       std::uint32_t(sy),
                                       std::uint32_t(sw),
                                       std::uint32_t(sh),
                                       offBmi,
                                       std::uint32_t(bmi.size()),
                                       offBits,
                                       std::uint32_t(bits.size()),
                                       std::uint32_t(usage),
                                       U_SRCCOPY,
                                       std::uint32_t(sw),
                                       std::uint32_t(sh)};
  // The info block and the bits are each padded to 4 bytes, then packed into 32-bit fields in
  // memory order.
  std::string tail = bmi;
  tail.resize(pad4(bmi.size()), '\0');
  tail += bits;
  tail.resize(pad4(tail.size()), '\0');
  for (std::size_t i = 0; i < tail.size(); i += 4) {
    std::uint32_t v;
    std::memcpy(&v, tail.data() + i, 4);
    fields.push_back(v);
  }
  EmfOut out;
  out.Add(EmfRaw(U_EMR_STRETCHDIBITS, fields));
  return out.Finish();
}

// The target size repeats the source's (sh, sw) at (0,0), so the copy is not stretched. The whole
// given info block is packed, whatever its length.
std::string DibWmf(const std::string& bmi, const std::string& bits, int sx, int sy, int sw, int sh, int usage) {
  // rop, ColorUsage, the source's height, width, y, x, the target's, then the DIB.
  std::vector<std::uint16_t> words = {std::uint16_t(U_SRCCOPY & 0xFFFF),
                                      std::uint16_t(U_SRCCOPY >> 16),
                                      std::uint16_t(usage),
                                      std::uint16_t(sh),
                                      std::uint16_t(sw),
                                      std::uint16_t(sy),
                                      std::uint16_t(sx),
                                      std::uint16_t(sh),
                                      std::uint16_t(sw),
                                      0,
                                      0};
  const std::vector<std::uint16_t> packed = PackedDib(reinterpret_cast<const U_BITMAPINFO*>(bmi.data()), bmi.size(),
                                                      std::vector<char>(bits.begin(), bits.end()));
  words.insert(words.end(), packed.begin(), packed.end());
  WmfOut out;
  out.Add(WmfRaw(0x0F43, words));
  return out.Finish();
}

std::string DibToDeviceEmf(const std::string& bmi, const std::string& bits, int first, int scans) {
  EmfOut out;
  std::vector<char> b(bmi.begin(), bmi.end()), px(bits.begin(), bits.end());
  std::int32_t w, h;
  // Width and height sit at bytes 4 and 8 of the BITMAPINFOHEADER. abs() is used because a
  // negative height marks top-down rows: -8 still gives 8 rows.
  std::memcpy(&w, bmi.data() + 4, 4);
  std::memcpy(&h, bmi.data() + 8, 4);
  // The target size is the full bitmap. first and scans pick which scan lines the record carries.
  out.Add(U_EMRSETDIBITSTODEVICE_set(U_RCL_DEF, point32_set(0, 0), point32_set(0, 0), point32_set(w, std::abs(h)),
                                     U_DIB_RGB_COLORS, std::uint32_t(first), std::uint32_t(scans),
                                     reinterpret_cast<U_BITMAPINFO*>(b.data()), std::uint32_t(px.size()), px.data()));
  return out.Finish();
}

std::string DibToDeviceWmf(const std::string& bmi, const std::string& bits, int first, int scans) {
  // ColorUsage, ScanCount, StartScan, the source's y and x, height, width,
  // the target's y and x, then the DIB.
  WmfOut out;
  // Reads the width and height as DibToDeviceEmf does. The target is as large as the full bitmap,
  // at (0,0).
  std::int32_t w, h;
  std::memcpy(&w, bmi.data() + 4, 4);
  std::memcpy(&h, bmi.data() + 8, 4);
  std::vector<std::uint16_t> words = {U_DIB_RGB_COLORS,
                                      std::uint16_t(scans),
                                      std::uint16_t(first),
                                      0,
                                      0,
                                      std::uint16_t(std::abs(h)),
                                      std::uint16_t(w),
                                      0,
                                      0};
  const std::vector<std::uint16_t> packed = PackedDib(reinterpret_cast<const U_BITMAPINFO*>(bmi.data()), bmi.size(),
                                                      std::vector<char>(bits.begin(), bits.end()));
  words.insert(words.end(), packed.begin(), packed.end());
  out.Add(WmfRaw(0x0D33, words));
  return out.Finish();
}

// Each clip path is set inside its own SAVEDC/RESTOREDC pair, so the second clip starts from no
// clip rather than meeting the first. Each fill is a path of (-10,-10)-(110,80), so only the clip
// shapes it: red in (8,8)-(40,56), blue in the ellipse.
std::string RestoredClipsEmf() {
  EmfOut out;
  auto fillPath = [&](U_COLORREF c) {
    out.Solid(c);
    out.Add(U_EMRBEGINPATH_set());
    out.Rect(-10, -10, 110, 80);
    out.Add(U_EMRENDPATH_set());
    out.Add(U_EMRFILLPATH_set(U_RCL_DEF));
  };
  out.Add(U_EMRSAVEDC_set());
  out.Add(U_EMRBEGINPATH_set());
  out.Rect(8, 8, 40, 56);
  out.Add(U_EMRENDPATH_set());
  out.Add(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
  fillPath(Red());
  out.Add(U_EMRRESTOREDC_set(-1));
  out.Add(U_EMRSAVEDC_set());
  out.Add(U_EMRBEGINPATH_set());
  out.Add(U_EMRELLIPSE_set(U_RECTL{48, 8, 88, 56}));
  out.Add(U_EMRENDPATH_set());
  out.Add(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
  fillPath(Blue());
  out.Add(U_EMRRESTOREDC_set(-1));
  return out.Finish();
}

// As in RestoredClipsEmf, each clip lives between SAVEDC and RESTOREDC, so the second rectangle is
// not met with the first.
std::string RestoredClipsWmf() {
  WmfOut out;
  out.Add(U_WMRSAVEDC_set());
  out.Add(U_WMRINTERSECTCLIPRECT_set(U_RECT16{8, 8, 40, 56}));
  out.FillAll(Red());
  out.Add(U_WMRRESTOREDC_set(-1));
  out.Add(U_WMRSAVEDC_set());
  out.Add(U_WMRINTERSECTCLIPRECT_set(U_RECT16{48, 8, 88, 56}));
  out.FillAll(Blue());
  out.Add(U_WMRRESTOREDC_set(-1));
  return out.Finish();
}

namespace {

// EXTTEXTOUTA of `bytes` (one byte a character) or EXTTEXTOUTW of `wide`.
std::string TextEmf(const std::string& face, int charset, const std::string& bytes, const std::u16string& wide) {
  EmfOut out;
  uint16_t name[U_LF_FACESIZE] = {};
  // Each byte of face widens to one UTF-16 unit. Stopping at U_LF_FACESIZE - 1 keeps the
  // zero-initialised last unit as terminator, so longer names are cut.
  for (std::size_t i = 0; i < face.size() && i + 1 < U_LF_FACESIZE; ++i) name[i] = std::uint8_t(face[i]);
  U_LOGFONT lf = logfont_set(-20, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, std::uint8_t(charset), 0, 0, 0, 0, name);
  std::uint32_t font = 0;
  out.Add(extcreatefontindirectw_set(&font, out.Handles(), reinterpret_cast<const char*>(&lf), nullptr));
  out.Add(selectobject_set(font, out.Handles()));
  out.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  out.Add(U_EMRSETTEXTALIGN_set(U_TA_BASELINE | U_TA_LEFT));
  // An empty wide string picks the ANSI record, so two empty strings give an EXTTEXTOUTA of no
  // characters.
  const bool ansi = wide.empty();
  const std::size_t n = ansi ? bytes.size() : wide.size();
  std::vector<char> text = ansi ? std::vector<char>(bytes.begin(), bytes.end())
                                : std::vector<char>(reinterpret_cast<const char*>(wide.data()),
                                                    reinterpret_cast<const char*>(wide.data() + wide.size()));
  // One advance width for each of the n characters.
  uint32_t* dx = dx_set(-20, U_FW_NORMAL, std::uint32_t(n));
  // A character is 1 byte in ANSI and 2 in wide text, drawn with its baseline at (4,20).
  char* emrtext =
      emrtext_set(point32_set(4, 20), std::uint32_t(n), ansi ? 1 : 2, text.data(), U_ETO_NONE, U_RCL_DEF, dx);
  free(dx);
  out.Add(ansi ? U_EMREXTTEXTOUTA_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(emrtext))
               : U_EMREXTTEXTOUTW_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(emrtext)));
  free(emrtext);
  return out.Finish();
}

}  // namespace

std::string TextInFontEmf(const std::string& face, int charset, const std::string& bytes) {
  // Narrow text, each byte one character, in EXTTEXTOUTA.
  return TextEmf(face, charset, bytes, {});
}

std::string WideTextInFontEmf(const std::string& face, int charset, const std::u16string& wide) {
  // UTF-16 text in EXTTEXTOUTW. An empty string falls back to the ANSI record.
  return TextEmf(face, charset, {}, wide);
}

std::string TextInFontWmf(const std::string& face, int charset, const std::string& bytes) {
  WmfOut out;
  // The face and the text each get a NUL appended before reaching the setters, which are given
  // only a pointer.
  std::vector<char> name(face.begin(), face.end());
  name.push_back('\0');
  U_FONT* uf = U_FONT_set(-20, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, std::uint8_t(charset), 0, 0, 0, 0, name.data());
  std::uint32_t font = 0;
  out.Add(wcreatefontindirect_set(&font, out.Handles(), uf));
  free(uf);
  out.Select(font);
  out.Add(U_WMRSETBKMODE_set(U_TRANSPARENT));
  out.Add(U_WMRSETTEXTALIGN_set(U_TA_BASELINE | U_TA_LEFT));
  std::vector<char> text(bytes.begin(), bytes.end());
  text.push_back('\0');
  out.Add(U_WMRTEXTOUT_set(point16_set(4, 20), text.data()));
  return out.Finish();
}

}  // namespace fixtures
