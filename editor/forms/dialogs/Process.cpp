/*
 * Draws the progress bar and runs the progress window. TGauge keeps MinValue ≤ Progress ≤ MaxValue
 * by clamping after every setter, and it repaints each time. TForm7 disables the main form's tabs
 * when it appears. When it closes, it enables them again and resets its gauge to 0 in 0..1000.
 * Cancel, Enter, Esc and reject all end in Button1Click, which only clears ContinueWork. While a
 * modal window is active, showing moves it under that window, and hiding makes it top-level again.
 */
#include "forms/dialogs/Process.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QShowEvent>

#include "core/StdFunct.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"

TForm7* Form7 = nullptr;

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
  setFont(VclFont(QStringLiteral("MS Sans Serif"), 8, vfsBold));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::SetMinValue(int value) {
  min_ = value;
  if (max_ < min_) max_ = min_;
  Clamp();
}

void TGauge::SetMaxValue(int value) {
  max_ = value;
  if (min_ > max_) min_ = max_;
  Clamp();
}

void TGauge::SetProgress(int value) {
  pos_ = value;
  Clamp();
}

void TGauge::Clamp() {
  // The setters keep min_ ≤ max_, which std::clamp needs. In 0..1000, a progress of 1500 becomes
  // 1000 and -5 becomes 0.
  pos_ = std::clamp(pos_, min_, max_);
  update();
}

int TGauge::PercentDone() const {
  // Widened so that a range such as INT_MIN..INT_MAX cannot overflow. For example, 250 in 0..1000
  // gives 250*100/1000 = 25.
  const long long range = static_cast<long long>(max_) - min_;
  if (range <= 0) return 0;
  return static_cast<int>((static_cast<long long>(pos_) - min_) * 100 / range);
}

void TGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect outer = rect();
  p.fillRect(outer, palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(outer.adjusted(0, 0, -1, -1));

  const QRect inner = outer.adjusted(1, 1, -1, -1);
  const long long range = static_cast<long long>(max_) - min_;
  // Bar width in proportion to the inner width. The 353-pixel gauge has 351 pixels inside, so 500
  // of 0..1000 fills 175 of them.
  const int filled = range > 0 ? static_cast<int>((static_cast<long long>(pos_) - min_) * inner.width() / range) : 0;
  const QRect bar(inner.left(), inner.top(), filled, inner.height());
  p.fillRect(bar, palette().color(QPalette::Highlight));

  // The percentage reads on both parts of the bar: dark on the empty part,
  // light on the filled one.
  const QString text = QString::number(PercentDone()) + QLatin1Char('%');
  p.setFont(font());
  // The first pass covers the whole inside in the text colour. The second is clipped to the bar in
  // the highlighted colour, so each glyph takes the colour of the part it lies on.
  p.setClipRect(inner);
  p.setPen(palette().color(QPalette::Text));
  p.drawText(inner, Qt::AlignCenter, text);
  p.setClipRect(bar);
  p.setPen(palette().color(QPalette::HighlightedText));
  p.drawText(inner, Qt::AlignCenter, text);
}

TForm7::TForm7(QWidget* parent) : QDialog(parent) {
  SetupVclWindow(this, "Form7", TVclBorder::DialogNoButtons, QSize(466, 40));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowTitle(Q("Процесс выполнения операции..."));
  setModal(false);

  Gauge1 = new TGauge(this);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setGeometry(8, 8, 353, 25);
  // The same range that FormClose brings back.
  Gauge1->SetMaxValue(1000);

  Button1 = new QPushButton(Q("Отмена"), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(368, 8, 91, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TForm7::Button1Click);
}

void TForm7::FormShow() {
  if (Form1 && Form1->PageControl1) Form1->PageControl1->setEnabled(false);
}

void TForm7::FormClose() {
  // The minimum comes first so the range stays valid at each step. From 50..80 at 70 it goes to
  // 0..80 at 70, then to 0 itself, then to 0..1000.
  Gauge1->SetMinValue(0);
  Gauge1->SetProgress(0);
  Gauge1->SetMaxValue(1000);
  if (Form1 && Form1->PageControl1) Form1->PageControl1->setEnabled(true);
}

void TForm7::Button1Click() { ContinueWork = false; }

void TForm7::setVisible(bool visible) {
  if (visible && !isVisible()) {
    // Under a modal window (the extended search, a dialog) a window of its
    // own would take no clicks, and Cancel would be dead: it becomes that
    // window's window-modal child for this showing.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this && !isAncestorOf(modal)) {
      const Qt::WindowFlags flags = windowFlags();
      // setParent replaces the window flags, so the saved ones, stay-on-top included, are passed
      // back with it.
      setParent(modal, flags);
      setWindowModality(Qt::WindowModal);
    }
    FormShow();
  }
  QDialog::setVisible(visible);
  // After hiding, the window leaves the modal window, so the next showing starts again as a window
  // of its own.
  if (!visible && parentWidget()) {
    const Qt::WindowFlags flags = windowFlags();
    setParent(nullptr, flags);
    setWindowModality(Qt::NonModal);
  }
}

void TForm7::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system, for example on restoring. Only a show
  // from code recentres the window.
  if (!event->spontaneous()) PlaceAtMainFormCentre(this);
  QDialog::showEvent(event);
}

void TForm7::closeEvent(QCloseEvent* event) {
  // Also a close by the window system: the tabs must not stay disabled
  // behind a window that is gone. ContinueWork is left as it is.
  FormClose();
  event->accept();
}

void TForm7::keyPressEvent(QKeyEvent* event) {
  // Esc alone, or Esc from the keypad, counts as Cancel. With any other modifier the key goes to
  // QDialog.
  if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    Button1->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// QDialog's reject would hide the window. Here it only cancels, and the closing is left to the
// operation.
void TForm7::reject() { Button1->click(); }
