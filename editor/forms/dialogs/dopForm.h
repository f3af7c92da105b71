#pragma once

#include <QLineEdit>
#include <QWidget>

// The hidden font-measuring window: never shown. Its edit takes a font and
// sizes itself to it, as a single-line edit with a 3-D border does (the
// font's cell height plus 8); the styled lists lay their rows out from that.
class TForm9 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm9(QWidget* parent = nullptr);

  // Its height follows its font; it keeps the last font it was given.
  QLineEdit* Edit1 = nullptr;
};

extern TForm9* Form9;
