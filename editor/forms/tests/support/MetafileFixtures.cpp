/*
 * Builds small EMF and WMF files for tests by driving libuemf's writer into a temporary file and
 * returning that file's bytes. MakeEmf and MakeWmf follow one pattern. They start a writer and a
 * handle table, then append a header and mapping records, then the records that the MetafileParts
 * flags ask for. They close with an end-of-file record, finish and free the writer state, and read
 * the file back. A nonzero libuemf status, or failing to make the temporary file, becomes a
 * runtime_error.
 */
#include "MetafileFixtures.h"

#include <stdlib.h>
#include <uemf.h>
#include <unistd.h>
#include <uwmf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fixtures {

namespace {

// mkstemp replaces the six X's with a unique suffix and creates the file; the descriptor is closed
// at once because the writers open the file by name.
std::string TempName() {
  char name[] = "/tmp/tq_metafile_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("no temporary file");
  close(fd);
  return name;
}

std::string ReadAndRemove(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(name.c_str());
  return bytes;
}

// libuemf's writer calls return 0 on success, and any other status becomes an exception.
void Check(int status) {
  if (status != 0) throw std::runtime_error("libuemf writer failed");
}

// A 4 by 4 24-bit DIB of one colour.
struct Dib {
  U_BITMAPINFO* bmi;
  std::vector<char> px;
};
// The image takes 48 bytes: 4 rows of 4 pixels at 3 bytes each. Each 12-byte row is already a
// multiple of 4, so the rows need no padding.
Dib YellowDib() {
  Dib d;
  d.bmi = bitmapinfo_set(bitmapinfoheader_set(4, 4, 1, 24, U_BI_RGB, 48, 0, 0, 0, 0), nullptr);
  // Pixels are stored blue, green, red, so 0,255,255 is full green and red, which is yellow.
  for (int i = 0; i < 16; ++i) {
    d.px.push_back(0);  // blue
    d.px.push_back(char(255));
    d.px.push_back(char(255));
  }
  return d;
}

}  // namespace

std::string MakeEmf(const MetafileParts& parts) {
  const std::string name = TempName();
  EMFTRACK* et = nullptr;
  EMFHANDLES* eht = nullptr;
  Check(emf_start(name.c_str(), 4096, 4096, &et));
  Check(emf_htable_create(64, 64, &eht));
  const U_RECTL bounds{0, 0, 95, 63};
  // With integer division the frame is 2540 by 1693 hundredths of a millimetre, that is 1 inch by
  // about two thirds of one.
  const U_RECTL frame{0, 0, 96 * 2540 / 96, 64 * 2540 / 96};  // 0.01 mm at 96 pixels per inch
  // The device is 960 by 480 pixels over 254 by 127 millimetres, which is 10 by 5 inches, so 96
  // pixels per inch both ways.
  Check(emf_append(reinterpret_cast<U_ENHMETARECORD*>(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr,
                                                                      sizel_set(960, 480), sizel_set(254, 127), 0)),
                   et, 1));
  // The final 1 has emf_append free each record after writing it, so every record passed here is
  // heap memory from a libuemf setter or malloc.
  auto add = [&](char* rec) { Check(emf_append(reinterpret_cast<U_ENHMETARECORD*>(rec), et, 1)); };
  add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
  // Window and viewport extents are both 96 by 64, so under the anisotropic mode one logical unit
  // is one device pixel.
  add(U_EMRSETWINDOWEXTEX_set(sizel_set(96, 64)));
  add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(96, 64)));
  // The matrix is the identity with an x offset of 4, so the rectangle's corner at (8,8) is drawn
  // at (12,8).
  if (parts.worldTransform) add(U_EMRSETWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 4, 0)));
  if (parts.comment) {
    const char data[] = "EMF+\x01\x40\x00\x00\x0c\x00\x00\x00\x00\x00\x00\x00";
    add(U_EMRCOMMENT_set(sizeof data - 1, data));
  }
  if (parts.unknownRecord) {
    // An EMF record starts with its type and then its size in bytes; 16 is the size of these four
    // words.
    std::uint32_t raw[4] = {200, 16, 0x12345678, 0};
    char* rec = static_cast<char*>(malloc(sizeof raw));
    std::memcpy(rec, raw, sizeof raw);
    add(rec);
  }
  // Each create call stores the new object's handle-table index in the variable passed, and the
  // select that follows uses that index.
  uint32_t pen = 0, brush = 0, font = 0;
  if (parts.redRectangle) {
    add(createpen_set(&pen, eht, logpen_set(U_PS_SOLID, point32_set(1, 1), colorref3_set(0, 0, 0))));
    add(selectobject_set(pen, eht));
    add(createbrushindirect_set(&brush, eht, logbrush_set(U_BS_SOLID, colorref3_set(255, 0, 0), 0)));
    add(selectobject_set(brush, eht));
    add(U_EMRRECTANGLE_set(U_RECTL{8, 8, 40, 32}));
  }
  if (parts.blueEllipse) {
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
    add(U_EMRPOLYGON_set(U_RECTL{8, 40, 40, 60}, 3, pts));
  }
  if (parts.text) {
    uint16_t face[U_LF_FACESIZE] = {'L', 'i', 'b', 'e', 'r', 'a', 't', 'i', 'o', 'n', ' ', 'S', 'a', 'n', 's', 0};
    U_LOGFONT lf = logfont_set(-20, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, 0, 0, 0, 0, face);
    add(extcreatefontindirectw_set(&font, eht, reinterpret_cast<const char*>(&lf), nullptr));
    add(selectobject_set(font, eht));
    add(U_EMRSETTEXTCOLOR_set(colorref3_set(0, 0, 0)));
    add(U_EMRSETBKMODE_set(U_TRANSPARENT));
    add(U_EMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
    uint16_t text[] = {'A', 'b', 0};
    uint32_t* dx = dx_set(-20, U_FW_NORMAL, 2);
    char* emrtext = emrtext_set(point32_set(50, 20), 2, 2, text, U_ETO_NONE, U_RCL_DEF, dx);
    free(dx);
    add(U_EMREXTTEXTOUTW_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(emrtext)));
    free(emrtext);
  }
  if (parts.dib) {
    Dib d = YellowDib();
    // The 4 by 4 source at (0,0) is stretched onto a 32 by 20 destination at (60,40).
    add(U_EMRSTRETCHDIBITS_set(U_RCL_DEF, point32_set(60, 40), point32_set(32, 20), point32_set(0, 0),
                               point32_set(4, 4), U_DIB_RGB_COLORS, U_SRCCOPY, d.bmi, uint32_t(d.px.size()),
                               d.px.data()));
    free(d.bmi);
  }
  if (parts.badSize) {
    const U_POINTL pts[] = {{0, 0}, {10, 0}, {10, 10}};
    char* rec = U_EMRPOLYGON_set(U_RECTL{0, 0, 10, 10}, 3, pts);
    const std::uint32_t many = 1000;
    // Offset 24 skips the 8-byte record header and the 16-byte bounds rectangle, landing on the
    // point count; 1000 points need far more room than the record holds.
    std::memcpy(rec + 24, &many, 4);  // cptl past the record's end
    add(rec);
  }
  add(U_EMREOF_set(0, nullptr, et));
  Check(emf_finish(et, eht));
  emf_free(&et);
  emf_htable_free(&eht);
  return ReadAndRemove(name);
}

std::string MakeWmf(const MetafileParts& parts, bool placeable) {
  const std::string name = TempName();
  WMFTRACK* wt = nullptr;
  WMFHANDLES* wht = nullptr;
  Check(wmf_start(name.c_str(), 4096, 4096, &wt));
  Check(wmf_htable_create(64, 64, &wht));
  // A placeable header 1 inch wide and 64/96 inch high, at 96 units per inch, gives 96 by 64
  // units. Without it the header is plain, and the window extent below sets the size.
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
  uint32_t pen = 0, brush = 0, font = 0;
  if (parts.redRectangle) {
    add(wcreatepenindirect_set(&pen, wht, U_PEN_set(U_PS_SOLID, 1, colorref3_set(0, 0, 0))));
    add(wselectobject_set(pen, wht));
    add(wcreatebrushindirect_set(&brush, wht, U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(255, 0, 0), 0)));
    add(wselectobject_set(brush, wht));
    add(U_WMRRECTANGLE_set(U_RECT16{8, 8, 40, 32}));
  }
  // The EMF branch selects the stock null pen, but here one null-style pen is created once and
  // shared by the ellipse and the polygon.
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
    add(U_WMRPOLYGON_set(3, pts));
  }
  if (parts.text) {
    char face[] = "Liberation Sans";
    U_FONT* uf = U_FONT_set(-20, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, 0, 0, 0, 0, face);
    add(wcreatefontindirect_set(&font, wht, uf));
    free(uf);
    add(wselectobject_set(font, wht));
    add(U_WMRSETTEXTCOLOR_set(colorref3_set(0, 0, 0)));
    add(U_WMRSETBKMODE_set(U_TRANSPARENT));
    add(U_WMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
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
    // Offset 6 skips the 4-byte record size and the 2-byte function number, landing on the point
    // count.
    std::memcpy(rec + 6, &many, 2);  // the point count past the record's end
    add(rec);
  }
  add(U_WMREOF_set());
  Check(wmf_finish(wt));
  wmf_free(&wt);
  wmf_htable_free(&wht);
  return ReadAndRemove(name);
}

}  // namespace fixtures
