#pragma once

#include <QApplication>

// The application object. Its event dispatch is the one place where an
// exception that nobody caught is shown to the user; the program goes on.
class TessquillApplication : public QApplication {
  Q_OBJECT
 public:
  TessquillApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  static QString Title();

  // Shows the text of an exception as the class library's default handler does.
  static void ShowException(const std::exception& e);
};

// Qt needs a display; without one the offscreen platform keeps the
// command-line use working.
void ChooseOffscreenWithoutDisplay();
bool DisplayAvailable();
