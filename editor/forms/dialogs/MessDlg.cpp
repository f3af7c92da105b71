/*
 * Asks a yes-or-no question beside a question picture, optionally with yes-to-all and no-to-all
 * buttons. SetButtons switches between the two button layouts and SetText shows the message with
 * its line breaks unified. done turns any result other than the four answers into mrNo, and a bare
 * Д or Н presses Да or Нет.
 */
#include "forms/dialogs/MessDlg.h"

#include <QKeyEvent>
#include <QPixmap>

#include "forms/look/QtAnsi.h"

TForm5* Form5 = nullptr;

static void InitMessDlgResources() { Q_INIT_RESOURCE(MessDlg); }

TForm5::TForm5(QWidget* parent)
    : TVclDialog(parent, "Form5", TVclBorder::DialogNoButtons, QSize(393, 121), /*closeResult=*/mrNo) {
  InitMessDlgResources();

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(8, 8, 49, 49);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(QPixmap(QStringLiteral(":/forms/images/MessDlgQuestion.png")));

  StaticText1 = new QLabel(this);
  StaticText1->setObjectName("StaticText1");
  StaticText1->setGeometry(64, 16, 321, 65);
  StaticText1->setFont(VclFont(QStringLiteral("MS Sans Serif"), 10));
  StaticText1->setTextFormat(Qt::PlainText);
  StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  StaticText1->setWordWrap(true);

  BitBtn1 = AddButton("BitBtn1", Q("&Да"), QRect(56, 88, 91, 25), mrYes);
  BitBtn3 = AddButton("BitBtn3", Q("Да для Всех"), QRect(96, 88, 81, 25), mrYesToAll);
  BitBtn2 = AddButton("BitBtn2", Q("&Нет"), QRect(248, 88, 91, 25), mrNo);
  BitBtn4 = AddButton("BitBtn4", Q("Нет для Всех"), QRect(304, 88, 81, 25), mrNoToAll);
  BitBtn2->setDefault(true);

  setTabOrder(BitBtn2, BitBtn1);
  setTabOrder(BitBtn1, BitBtn3);
  setTabOrder(BitBtn3, BitBtn4);
  // Starts in the plain layout, which also hides the two "for all" buttons placed above.
  SetButtons(abYesNo);
}

void TForm5::SetButtons(TAskButtons buttons) {
  const bool all = buttons == abYesNoAll;
  // With all four buttons, Да sits at x 8, Да для Всех at 96, Нет at 216 and Нет для Всех at 304,
  // each 81 wide. With two, Да sits at 56 and Нет at 248, each 91 wide.
  BitBtn1->setGeometry(all ? QRect(8, 88, 81, 25) : QRect(56, 88, 91, 25));
  BitBtn2->setGeometry(all ? QRect(216, 88, 81, 25) : QRect(248, 88, 91, 25));
  BitBtn3->setVisible(all);
  BitBtn4->setVisible(all);
  BitBtn2->setFocus();
}

void TForm5::SetText(const QString& text) {
  QString lines = text;
  // Pairs are replaced before lone carriage returns, so "a\r\nb" becomes "a\nb" rather than
  // getting two breaks.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  StaticText1->setText(lines);
}

void TForm5::done(int result) {
  // The callers understand these four answers only; anything else is a "no".
  if (result != mrYes && result != mrNo && result != mrNoToAll && result != mrYesToAll) result = mrNo;
  TVclDialog::done(result);
}

void TForm5::keyPressEvent(QKeyEvent* event) {
  // As in the system's own dialogs, the marked letter alone presses its
  // button: nothing in this box takes typed text.
  if ((event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier) {
    const QString letter = event->text().toUpper();
    if (letter == Q("Д")) {
      BitBtn1->click();
      return;
    }
    if (letter == Q("Н")) {
      BitBtn2->click();
      return;
    }
  }
  TVclDialog::keyPressEvent(event);
}
