#pragma once

// The picture boxes of the info panels and of the picture chooser's preview.

#include <QLabel>
#include <QPixmap>

#include "platform/AnsiString.h"

// Shows an entry's picture in a picture box: ".bmp", ".ico", ".emf", ".wmf",
// ".jpg" and ".jpeg" by their extension, any other name (the empty one too)
// as the placeholder with True. A picture that cannot be read or decoded
// shows the placeholder and gives False. A relative name is read below the
// program folder. Never throws. What is read and decoded, and within which
// limits, is pictures::LoadPicture's.
bool LoadPictureFile(const AnsiString& PictureFile, QLabel* Image, const QPixmap& Placeholder);
