#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <string>

#include "platform/AnsiString.h"
#include "platform/Files.h"

// Shows an entry's picture in a picture box: ".bmp", ".ico", ".emf", ".wmf",
// ".jpg" and ".jpeg" by their extension, any other name (the empty one too)
// as the placeholder with True. A picture that cannot be read or decoded
// shows the placeholder and gives False. A relative name is read below the
// program folder. Never throws.
//
// Only regular files of at most kMaxPictureFile bytes are read, as every
// whole file is (a name may come from somebody else's favourites file and
// point at a device or a pipe), and no picture of more than
// kMaxPicturePixels bytes of pixels is decoded.
bool LoadPictureFile(const AnsiString& PictureFile, QLabel* Image, const QPixmap& Placeholder);

inline constexpr qint64 kMaxPictureFile = kMaxReadFileBytes;
inline constexpr qint64 kMaxPicturePixels = qint64(256) << 20;

// The decoders behind it, each on a file's bytes; a null image on failure.
namespace pictures {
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
