#pragma once

// The user's clicks and keys on a list widget, as the list's click and
// double-click handlers want them: one piece for every list of the main
// window, the lists' differences as its rules.

#include <QListWidget>
#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

// True for a press, release, double click or move of a mouse button among
// `ignored` (a move: while one of them is held).
bool IsIgnoredButtonMouse(const QEvent* event, Qt::MouseButtons ignored);

// True for a press, release, double click or move of a mouse button other
// than the left one: a list box takes the left button only. A right click's
// menu still opens, since it comes as an event of its own.
bool IsOtherButtonMouse(const QEvent* event);

// Makes a list's viewport take the left button only.
void TakeLeftButtonOnly(QWidget* viewport);

// Where the lists differ in what runs their click handler.
struct TListClickRules {
  // The mouse buttons whose presses, releases, double clicks and drags
  // never reach the list. The right button is always among them: its click
  // only opens the list's menu.
  Qt::MouseButtons ignored = ~Qt::MouseButtons(Qt::LeftButton);
  // For a list whose click steps a row's state, so that one press steps it
  // once: a release or a double click never runs the click (a double click
  // runs the double-click handler alone), nor does a press of another
  // button than the left.
  bool oncePerPress = false;
  // The view's own click (a left release over the row pressed) runs the
  // click in place of every left press on a row.
  bool viewClicks = false;
  // The program's own changes to the current row or the selection run the
  // click too, as the user's do.
  bool programChanges = false;
  // While this is true (the program fills or clears the list) nothing runs
  // the click.
  std::function<bool()> quiet = {};
  // Before each key pressed on the list; for each key released (not by
  // auto-repeat) and when the list loses the focus.
  std::function<void()> keyDown = {};
  std::function<void()> keyUp = {};
};

// Where in the list's viewport the mouse event that runs a handler
// happened; none for keys, drags and the program's own changes.
using TListClickAt = std::optional<QPoint>;

// Runs `click` once for each left press of the user on a row (also on the
// row already chosen) and for each press, release, drag or key that moved
// the list's current row or changed its selection (Ctrl+arrow keys move the
// current row alone); `dblClick`, when given, for each left double click
// anywhere in the list, after the click that the double click's own change
// runs. What the program does to the list (filling, clearing, selecting)
// runs neither. Other buttons move nothing; a right click only opens the
// list's menu. `rules` change this where a list wants otherwise.
class TListClicks : public QObject {
 public:
  using THandler = std::function<void(TListClickAt)>;

  TListClicks(QListWidget* list, THandler click, THandler dblClick = {}, TListClickRules rules = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The view handles the event now; true when that moved the current row
  // or the selection (or, with viewClicks, clicked a row).
  bool Dispatch(QObject* watched, QEvent* event);
  void Changed();
  void Click(TListClickAt at);

  QListWidget* list_;
  QWidget* viewport_;
  THandler click_;
  THandler dblClick_;
  TListClickRules rules_;
  int depth_ = 0;
  bool moved_ = false;
};
