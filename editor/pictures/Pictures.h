#pragma once

// Entry pictures: BMP and ICO through Qt's readers, JPEG through libjpeg,
// EMF and WMF through the metafile player, drawn with QPainter. Qt Gui only:
// the windows show what these give.

#include <QColor>
#include <QImage>
#include <QSize>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"
#include "platform/Files.h"

// An entry picture's kind by its file's extension (letters A to Z in either
// case), told from the name as stored, before the path is made absolute.
enum TPictureKind { pkOther, pkBitmap, pkIcon, pkMetafile, pkJpeg };
TPictureKind PictureKindOf(std::string_view PictureFile);

inline constexpr qint64 kMaxPictureFile = kMaxReadFileBytes;
inline constexpr qint64 kMaxPicturePixels = qint64(256) << 20;

namespace pictures {

// The picture of the file at `path` (the Windows form), decoded as `kind`
// says; a null image when the file cannot be read or decoded, and for
// pkOther. A metafile is rendered for a box of `box` pixels on `paper`, as
// RenderMetafile renders it. Never throws.
//
// Only regular files of at most kMaxPictureFile bytes are read, as every
// whole file is (a name may come from somebody else's favourites file and
// point at a device or a pipe), and no picture of more than
// kMaxPicturePixels bytes of pixels is decoded.
QImage LoadPicture(const AnsiString& path, TPictureKind kind, QSize box, QColor paper = Qt::white);

// The decoders behind it, each on a file's bytes; a null image on failure.
QImage DecodeBitmap(const std::string& bytes);
QImage DecodeIcon(const std::string& bytes);
QImage DecodeJpeg(const std::string& bytes);
// The metafile's own size in pixels; an invalid size when it is none.
QSize MetafileSize(const std::string& bytes);
// Renders the part of the picture, at its own size, that falls into a box
// of `box` pixels when centred on it; transparent where nothing is drawn.
// Raster operations that combine with what is beneath see `paper` there,
// the colour the box shows through.
QImage RenderMetafile(const std::string& bytes, QSize box, QColor paper = Qt::white);
}  // namespace pictures
