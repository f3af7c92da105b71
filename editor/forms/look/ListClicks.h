#pragma once

// The user's clicks and keys on a list widget, as the list's click and
// double-click handlers want them.

#include <QListWidget>
#include <QObject>
#include <functional>

// True for a press, release, double click or move of a mouse button other
// than the left one: a list box takes the left button only. A right click's
// menu still opens, since it comes as an event of its own.
bool IsOtherButtonMouse(const QEvent* event);

// Makes a list's viewport take the left button only.
void TakeLeftButtonOnly(QWidget* viewport);

// Runs `click` once for each left press of the user on a row (also on the
// row already chosen) and for each press, drag or key that moved the list's
// current row or changed its selection (Ctrl+arrow keys move the current
// row alone); `dblClick`, when given, for each left double click anywhere in
// the list. What the program does to the list (filling, clearing,
// selecting) runs neither. Other buttons move nothing; a right click only
// opens the list's menu.
class TListClicks : public QObject {
 public:
  TListClicks(QListWidget* list, std::function<void()> click, std::function<void()> dblClick = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The view handles the event now; true when that moved the current row
  // or the selection.
  bool Dispatch(QObject* watched, QEvent* event);

  QListWidget* list_;
  QWidget* viewport_;
  std::function<void()> click_;
  std::function<void()> dblClick_;
  int depth_ = 0;
  bool moved_ = false;
};
