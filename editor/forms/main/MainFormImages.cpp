// The main window's image lists: built-in pictures and the skin bitmaps that
// may replace them.

#include <QImage>

#include "forms/main/MainForm.h"
#include "forms/main/SettingsFile.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

// Each picture is width by height pixels. The object name is what LoadSkinImages matches against
// its table, so a list whose name is not listed there keeps its built-in pictures.
TImageList::TImageList(QObject* parent, const char* name, int width, int height)
    : QObject(parent), width_(width), height_(height) {
  setObjectName(name);
}

// An index outside 0 to Count()-1 gives a null pixmap, and Icon turns that into an empty icon.
QPixmap TImageList::Pixmap(int index) const {
  if (index < 0 || index >= Count()) return {};
  return pictures_[static_cast<std::size_t>(index)];
}

QIcon TImageList::Icon(int index) const {
  const QPixmap pixmap = Pixmap(index);
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

// Picture i is cut at x = i*width_ from the strip's top, so with 16-pixel pictures picture 3
// starts at x 48. The list is replaced whole, and Changed is emitted only after that.
void TImageList::SetFromStrip(const QImage& strip, int count) {
  std::vector<QPixmap> pictures;
  for (int i = 0; i < count; ++i) pictures.push_back(QPixmap::fromImage(strip.copy(i * width_, 0, width_, height_)));
  pictures_ = std::move(pictures);
  emit Changed();
}

// Each list's pictures are square and come from the resource named after the list. For example,
// ilLamp cuts three 21x21 pictures from ilLamp.png.
void TForm1::CreateImageLists() {
  auto make = [this](const char* name, int size, int count) {
    auto* list = new TImageList(this, name, size, size);
    list->SetFromStrip(QImage(QStringLiteral(":/forms/images/%1.png").arg(QLatin1String(name))), count);
    return list;
  };
  ImageList1 = make("ImageList1", 16, 19);
  ImageList2 = make("ImageList2", 16, 18);
  ilLamp = make("ilLamp", 21, 3);
  ilChkBoxBmp = make("ilChkBoxBmp", 16, 3);
}

TColor ReadMaskColor() {
  TIniFile ini(SettingsFileName());
  return ini.ReadInteger("General", "MaskColor", 0xFFFFFF);
}

// On every false return the list keeps what it had. The expected width is count times the picture
// width: 288 = 18*16, 63 = 3*21 and 48 = 3*16.
bool LoadSkinImages(TImageList* list) {
  struct TSkin {
    const char* list;
    const char* file;
    int width;
    int height;
    int count;
  };
  static const TSkin skins[] = {{"ImageList2", "icons.bmp", 288, 16, 18},
                                {"ilLamp", "lamp.bmp", 63, 21, 3},
                                {"ilChkBoxBmp", "chkbox.bmp", 48, 16, 3}};
  const TSkin* skin = nullptr;
  for (const TSkin& s : skins)
    if (list->objectName() == QLatin1String(s.list)) skin = &s;
  if (!skin) return false;

  const AnsiString file = ProgramFolder() + skin->file;
  if (!FileExists(file)) return false;
  QImage strip;
  try {
    if (!strip.load(QString::fromStdString(ToNativePath(file)), "BMP")) return false;
  } catch (...) {
    return false;
  }
  // Only a strip of exactly the expected size is used: no scaling, no part of one.
  if (strip.width() != skin->width || strip.height() != skin->height) return false;

  // Only the RGB bits are compared. The strip is converted to ARGB32 first so that the matching
  // pixels can become fully transparent.
  const QRgb mask = VclColor(ReadMaskColor()).rgb() & 0xFFFFFFu;
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0xFFFFFFu) == mask) line[x] = qRgba(0, 0, 0, 0);
  }
  list->SetFromStrip(strip, skin->count);
  return true;
}
