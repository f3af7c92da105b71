#include "forms/look/ListClicks.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

bool IsOtherButtonMouse(const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return static_cast<const QMouseEvent*>(event)->button() != Qt::LeftButton;
    case QEvent::MouseMove:
      return (static_cast<const QMouseEvent*>(event)->buttons() & ~Qt::MouseButtons(Qt::LeftButton)) != 0;
    default:
      return false;
  }
}

namespace {

class TLeftButtonOnly : public QObject {
 public:
  explicit TLeftButtonOnly(QWidget* viewport) : QObject(viewport) { viewport->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override { return IsOtherButtonMouse(event); }
};

}  // namespace

void TakeLeftButtonOnly(QWidget* viewport) { new TLeftButtonOnly(viewport); }

TListClicks::TListClicks(QListWidget* list, std::function<void()> click, std::function<void()> dblClick)
    : QObject(list),
      list_(list),
      viewport_(list->viewport()),
      click_(std::move(click)),
      dblClick_(std::move(dblClick)) {
  viewport_->installEventFilter(this);
  list->installEventFilter(this);
  auto note = [this] { moved_ = true; };
  connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, note);
  connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, note);
}

bool TListClicks::Dispatch(QObject* watched, QEvent* event) {
  ++depth_;
  moved_ = false;
  QCoreApplication::sendEvent(watched, event);
  --depth_;
  return std::exchange(moved_, false);
}

bool TListClicks::eventFilter(QObject* watched, QEvent* event) {
  if (depth_ > 0) return false;
  const QEvent::Type type = event->type();
  if (watched == list_) {
    if (type != QEvent::KeyPress) return false;
    if (Dispatch(watched, event)) click_();
    event->accept();  // the view's own delivery took it to the parents already
    return true;
  }
  // Compared by the pointer kept: while the list is destroyed its viewport
  // must not be asked for.
  if (watched != viewport_) return false;
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseMove)
    return false;
  if (IsOtherButtonMouse(event)) return true;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const bool onRow = list_->indexAt(mouse->position().toPoint()).isValid();
  const bool left = mouse->button() == Qt::LeftButton;
  const bool moved = Dispatch(watched, event);
  if ((type == QEvent::MouseButtonPress && left && onRow) || moved) click_();
  if (type == QEvent::MouseButtonDblClick && left && dblClick_) dblClick_();
  event->accept();
  return true;
}
