#include "forms/dialogs/dopForm.h"

#include <QEvent>
#include <QFontMetrics>

#include "forms/look/VclFont.h"
#include "forms/look/VclLook.h"

TForm9* Form9 = nullptr;

namespace {

// An edit whose height is its font's cell height plus the 3-D border and
// the margins, 8 pixels in all, whatever the style would make of it.
class TAutoHeightEdit : public QLineEdit {
 public:
  explicit TAutoHeightEdit(QWidget* parent) : QLineEdit(parent) { FitHeight(); }

 protected:
  void changeEvent(QEvent* event) override {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitHeight();
  }

 private:
  void FitHeight() { setFixedHeight(QFontMetrics(font()).height() + 8); }
};

}  // namespace

TForm9::TForm9(QWidget* parent) : QWidget(parent) {
  setObjectName("Form9");
  setFont(VclWindowFont());
  setFixedSize(185, 61);
  Edit1 = new TAutoHeightEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->move(8, 8);
  Edit1->setFixedWidth(121);
  SetControlFont(Edit1, TFont{});
}
