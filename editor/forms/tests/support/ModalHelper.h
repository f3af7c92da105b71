#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>

class QFileDialog;

// Drives modal windows from a test. Each call arranges for an action to run
// on the next modal window that opens, then returns; the test then opens the
// window (exec() blocks until the action has closed it).

// The modal window shown now, or the active window where nothing is modal.
QWidget* CurrentModal();

// Runs `action` on the next modal window once it is open and the window
// system has made it the active window, so that its focus widget takes keys
// (polled from the event loop); fails the test if none opens within
// `timeoutMs`, or if the one that opened is not made active within as long.
void WhenModalOpens(std::function<void(QWidget* modal)> action, int timeoutMs = 5000);

// Clicks the button with this objectName in the next modal window.
void ClickWhenModal(const QString& buttonObjectName, int timeoutMs = 5000);

// Presses a key in the next modal window (sent to its focus widget).
void PressKeyWhenModal(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int timeoutMs = 5000);

// Sends a key press and release to a widget.
void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {});

// A left click at `at` (the target's coordinates) sent through the
// application object, as the user's click goes, so that an exception it
// raises reaches the application's error box.
void SendClick(QWidget* target, const QPointF& at);

// A left click on `target` (at its centre, or at `at` in its coordinates)
// and a key press and release in the window holding `target`, delivered as
// the window system delivers them: to the native window, through Qt's
// modality rules, so that a window blocked by a modal one takes neither.
void ClickThroughWindowSystem(QWidget* target, QPoint at = QPoint(-1, -1));
void PressKeyThroughWindowSystem(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Types `path` into a file dialog's name field, as the user does: once the
// dialog has the focus, selectFile() only selects in the list, which the
// dialog's model fills later.
void TypeFileName(QFileDialog* dialog, const QString& path);

// Lets pending events run for about `ms` milliseconds.
void PumpEvents(int ms = 0);

// Lets events run until `done` holds, for at most `timeoutMs`; whether it
// held. For what Qt produces later (an activation, a completion, a window
// framed, a folder listed), which a busy machine may take long to deliver.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Asks for `window` to be the active window and waits until the window
// system has made it so (shortcuts and keys go to the active window only).
bool ActivateWindow(QWidget* window);
