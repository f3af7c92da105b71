#include "ModalHelper.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>

QWidget* CurrentModal() {
  if (QWidget* m = QApplication::activeModalWidget()) return m;
  return QApplication::activeWindow();
}

void WhenModalOpens(std::function<void(QWidget*)> action, int timeoutMs) {
  // The modal windows open now do not count while they stay open: the one a
  // box was shown over takes the focus back when the box closes, and is not
  // the next window. One that closes first and is shown again (or a new one
  // at a freed one's address) is. The progress window comes and goes with
  // the work and is never the window awaited.
  auto open = std::make_shared<std::vector<QPointer<QWidget>>>();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isModal()) open->emplace_back(w);
  if (QWidget* active = QApplication::activeModalWidget()) open->emplace_back(active);
  for (const QPointer<QWidget>& w : *open)
    if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
      QPointer<QWidget> watched = w;
      QObject::connect(dialog, &QDialog::finished, [open, watched] {
        for (QPointer<QWidget>& p : *open)
          if (p == watched) p = nullptr;
      });
    }
  auto timer = new QTimer();
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  // Since when the window awaited has been open, not yet active.
  auto inactive = std::make_shared<QElapsedTimer>();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, clock, inactive, open, action, timeoutMs]() {
    for (QPointer<QWidget>& p : *open)
      if (p && !p->isVisible()) p = nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    const bool wasOpen =
        std::any_of(open->begin(), open->end(), [modal](const QPointer<QWidget>& p) { return p == modal; });
    if (modal && !wasOpen && modal->isVisible() && modal->objectName() != QLatin1String("Form7")) {
      // The window system activates a window some time after it was shown
      // (a timer may well come first); before that, keys sent to its focus
      // widget and focus given to its fields go astray.
      if (!modal->isActiveWindow()) {
        if (!inactive->isValid()) inactive->start();
        if (inactive->elapsed() <= timeoutMs) return;
        ADD_FAILURE() << modal->objectName().toStdString() << " opened but was not made active within " << timeoutMs
                      << " ms";
      }
      timer->stop();
      timer->deleteLater();
      action(modal);
      return;
    }
    if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal window opened within " << timeoutMs << " ms";
    }
  });
  timer->start();
}

void ClickWhenModal(const QString& buttonObjectName, int timeoutMs) {
  WhenModalOpens(
      [buttonObjectName](QWidget* modal) {
        auto* button = modal->findChild<QAbstractButton*>(buttonObjectName);
        if (!button) {
          ADD_FAILURE() << "no button " << buttonObjectName.toStdString() << " in "
                        << modal->objectName().toStdString();
          modal->close();
          return;
        }
        button->click();
      },
      timeoutMs);
}

void SendClick(QWidget* target, const QPointF& at) {
  const QPointF global = target->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

void PressKeyWhenModal(int key, Qt::KeyboardModifiers modifiers, int timeoutMs) {
  WhenModalOpens(
      [key, modifiers](QWidget* modal) {
        QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
        SendKey(target, key, modifiers);
      },
      timeoutMs);
}

void ClickThroughWindowSystem(QWidget* target, QPoint at) {
  QWindow* window = target->window()->windowHandle();
  ASSERT_NE(window, nullptr) << target->objectName().toStdString() << " has no native window";
  if (at == QPoint(-1, -1)) at = target->rect().center();
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, target->mapTo(target->window(), at));
}

void PressKeyThroughWindowSystem(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
  QWindow* window = target->window()->windowHandle();
  ASSERT_NE(window, nullptr) << target->objectName().toStdString() << " has no native window";
  QTest::keyClick(window, static_cast<Qt::Key>(key), modifiers);
}

void PumpEvents(int ms) {
  QElapsedTimer t;
  t.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (t.elapsed() < ms);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

bool ActivateWindow(QWidget* window) {
  window->activateWindow();
  return WaitUntil([window] { return window->isActiveWindow(); });
}

void TypeFileName(QFileDialog* dialog, const QString& path) {
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(path);
}
