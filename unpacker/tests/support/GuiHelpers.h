#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// Runs action on the first visible top-level window with this objectName
// once it shows (polled from whichever event loop runs); when none shows
// within timeoutMs the test fails, unless the window is not required.
void WhenShown(const QString& objectName, std::function<void(QWidget*)> action, int timeoutMs = 10000,
               bool required = true);

// Runs f on the GUI thread and waits for it (from a worker thread).
void OnGuiThread(std::function<void()> f);

// Lets events run until done() holds or timeoutMs has passed; false on timeout.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);

void SendKey(QWidget* target, int key);
