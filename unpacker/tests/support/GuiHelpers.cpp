/*
 * Drives Qt windows from tests. WhenShown polls for a window by its object name and acts on it.
 * OnGuiThread runs code on the GUI thread, PumpUntil spins the event loop until a condition holds,
 * and SendKey types keys.
 */
#include "GuiHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <memory>

void WhenShown(const QString& objectName, std::function<void(QWidget*)> action, int timeoutMs, bool required) {
  // Parented to qApp and removed with deleteLater once it finds the window or times out.
  auto* timer = new QTimer(qApp);
  // Shared, so that every copy of the lambda reads one clock.
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [=] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == objectName && w->isVisible()) {
        // Stopping before action runs keeps a nested event loop inside action from firing this
        // timer again.
        timer->stop();
        timer->deleteLater();
        action(w);
        return;
      }
    }
    if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      if (required)
        ADD_FAILURE() << "no window " << objectName.toStdString() << " showed within " << timeoutMs << " ms";
    }
  });
  timer->start();
}

void OnGuiThread(std::function<void()> f) {
  if (QThread::currentThread() == qApp->thread()) {
    f();
  } else {
    // BlockingQueuedConnection would deadlock on the GUI thread itself, hence the direct call
    // above.
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
  }
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void SendKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}
