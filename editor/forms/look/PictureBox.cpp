/*
 * Loads an entry's picture into a label, or, with a null label, only checks that the file can be
 * read and decoded.
 */
#include "forms/look/PictureBox.h"

#include <utility>

#include "core/StdFunct.h"
#include "pictures/Pictures.h"

bool LoadPictureFile(const AnsiString& PictureFile, QLabel* Image, const QPixmap& Placeholder) {
  const TPictureKind kind = PictureKindOf(PictureFile);
  // Names of any other kind are not read at all.
  if (kind == pkOther) {
    if (Image) Image->setPixmap(Placeholder);
    return true;
  }
  try {
    // A metafile is drawn for the box it is shown in, on the box's own colour.
    QImage picture = Image ? pictures::LoadPicture(ExpandAppPath(PictureFile), kind, Image->contentsRect().size(),
                                                   Image->palette().color(Image->backgroundRole()))
                           : pictures::LoadPicture(ExpandAppPath(PictureFile), kind, QSize(111, 215));
    if (!picture.isNull()) {
      if (Image) Image->setPixmap(QPixmap::fromImage(std::move(picture)));
      return true;
    }
  } catch (...) {
  }
  if (Image) Image->setPixmap(Placeholder);
  return false;
}
