#pragma once

// The font and colour choosers of the windows. Each opens modally on the
// value given and, on OK only, gives the choice back.

#include "forms/VclColor.h"
#include "forms/VclFont.h"

class QWidget;

// Face, size, style (with underline and strike-out) and text colour. A face
// that is shown through a substitute keeps its stored name unless another
// face is chosen.
bool ChooseFont(QWidget* parent, const char* name, TFont& font);

// A colour of red, green and blue parts.
bool ChooseColor(QWidget* parent, const char* name, TColor& color);
