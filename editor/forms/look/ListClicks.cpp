/*
 * Filters a list's key and mouse events so that each reaches the view once, through Dispatch, and
 * the selection changes one event causes, however many signals they raise, become at most one
 * click call. While Dispatch re-sends an event, depth_ lets it pass and the selection signals only
 * set moved_. The rules decide which presses, drags and outside changes count.
 */
#include "forms/look/ListClicks.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

// Presses, releases and double clicks are judged by the button that changed, moves by the buttons
// held.
bool IsIgnoredButtonMouse(const QEvent* event, Qt::MouseButtons ignored) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return (static_cast<const QMouseEvent*>(event)->button() & ignored) != 0;
    case QEvent::MouseMove:
      return (static_cast<const QMouseEvent*>(event)->buttons() & ignored) != 0;
    default:
      return false;
  }
}

bool IsOtherButtonMouse(const QEvent* event) { return IsIgnoredButtonMouse(event, ~Qt::MouseButtons(Qt::LeftButton)); }

namespace {

// It is parented to the viewport, so it lives as long as the viewport does, and it swallows every
// mouse event of a button other than left.
class TLeftButtonOnly : public QObject {
 public:
  explicit TLeftButtonOnly(QWidget* viewport) : QObject(viewport) { viewport->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override { return IsOtherButtonMouse(event); }
};

}  // namespace

void TakeLeftButtonOnly(QWidget* viewport) { new TLeftButtonOnly(viewport); }

TListClicks::TListClicks(QListWidget* list, THandler click, THandler dblClick, TListClickRules rules)
    : QObject(list),
      list_(list),
      viewport_(list->viewport()),
      click_(std::move(click)),
      dblClick_(std::move(dblClick)),
      rules_(std::move(rules)) {
  // The right button is always ignored, whatever the rules say.
  rules_.ignored |= Qt::RightButton;
  viewport_->installEventFilter(this);
  list->installEventFilter(this);
  auto note = [this] { Changed(); };
  connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, note);
  connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, note);
  if (rules_.viewClicks) connect(list, &QAbstractItemView::clicked, this, note);
}

// Re-sends the event to its own target, with depth_ making this filter let it through; the return
// tells whether the selection or the current row changed meanwhile.
bool TListClicks::Dispatch(QObject* watched, QEvent* event) {
  ++depth_;
  moved_ = false;
  QCoreApplication::sendEvent(watched, event);
  --depth_;
  return std::exchange(moved_, false);
}

void TListClicks::Changed() {
  // The view's signals of one event, however many, make one change.
  if (depth_ > 0) {
    moved_ = true;
  } else if (rules_.programChanges) {
    Click(std::nullopt);
  }
}

void TListClicks::Click(TListClickAt at) {
  if (rules_.quiet && rules_.quiet()) return;
  click_(at);
}

bool TListClicks::eventFilter(QObject* watched, QEvent* event) {
  if (depth_ > 0) return false;
  const QEvent::Type type = event->type();
  if (watched == list_) {
    if (rules_.keyUp &&
        (type == QEvent::FocusOut || (type == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())))
      rules_.keyUp();
    if (type != QEvent::KeyPress) return false;
    if (rules_.keyDown) rules_.keyDown();
    if (Dispatch(watched, event)) Click(std::nullopt);
    event->accept();  // the view's own delivery took it to the parents already
    return true;
  }
  // Compared by the pointer kept: while the list is destroyed its viewport
  // must not be asked for.
  if (watched != viewport_) return false;
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseMove)
    return false;
  if (IsIgnoredButtonMouse(event, rules_.ignored)) return true;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint at = mouse->position().toPoint();
  const bool onRow = list_->indexAt(at).isValid();
  const bool left = mouse->button() == Qt::LeftButton;
  const bool moved = Dispatch(watched, event);
  switch (type) {
    case QEvent::MouseButtonPress:
      // A left press on a row counts even when nothing changed, unless clicks come from the view's
      // clicked signal; otherwise only a change counts, and with oncePerPress only one the left
      // button made.
      if ((left && onRow && !rules_.viewClicks) || (moved && (left || !rules_.oncePerPress))) Click(at);
      break;
    case QEvent::MouseButtonRelease:
      if (moved && !rules_.oncePerPress) Click(at);
      break;
    case QEvent::MouseButtonDblClick:
      if (moved && !rules_.oncePerPress) Click(at);
      if (left && dblClick_) dblClick_(at);
      break;
    default:
      // Dragging over the rows selects them: shown, never stepped.
      if (moved) Click(std::nullopt);
      break;
  }
  event->accept();
  return true;
}
