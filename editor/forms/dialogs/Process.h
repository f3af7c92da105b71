#pragma once

#include <QDialog>
#include <QPushButton>
#include <QWidget>

// A horizontal bar that shows how much of its range is done, as a
// whole-number percentage in bold. Every position is clamped to the range.
class TGauge : public QWidget {
  Q_OBJECT
 public:
  explicit TGauge(QWidget* parent = nullptr);

  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  int Progress() const { return pos_; }
  // The range never turns over: a minimum above the maximum lifts the
  // maximum with it, a maximum below the minimum lowers the minimum.
  void SetMinValue(int value);
  void SetMaxValue(int value);
  void SetProgress(int value);
  // (Progress - MinValue) * 100 / (MaxValue - MinValue), rounded down; 0 for an empty range.
  int PercentDone() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Clamp();
  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
};

// The progress window of the long operations. Shown without being modal;
// "Отмена" (also Enter and Esc) only clears ContinueWork, and the operation
// closes the window once it sees that. Shown while a modal window is open,
// it is that window's window-modal child until it closes, so that it takes
// clicks and that window does not.
class TForm7 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm7(QWidget* parent = nullptr);

  TGauge* Gauge1 = nullptr;
  QPushButton* Button1 = nullptr;

  void FormShow();
  void FormClose();
  void Button1Click();

  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
};

extern TForm7* Form7;
