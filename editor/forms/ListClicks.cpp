#include "forms/ListClicks.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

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
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // A list box takes the left button only; the menu of a right click still
  // opens, since it comes as an event of its own.
  const bool otherButton = mouse->button() != Qt::NoButton && mouse->button() != Qt::LeftButton;
  if (otherButton || (type == QEvent::MouseMove && (mouse->buttons() & ~Qt::MouseButtons(Qt::LeftButton)))) return true;
  const bool onRow = list_->indexAt(mouse->position().toPoint()).isValid();
  const bool left = mouse->button() == Qt::LeftButton;
  const bool moved = Dispatch(watched, event);
  if ((type == QEvent::MouseButtonPress && left && onRow) || moved) click_();
  if (type == QEvent::MouseButtonDblClick && left && dblClick_) dblClick_();
  event->accept();
  return true;
}
