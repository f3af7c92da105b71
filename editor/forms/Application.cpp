#include "forms/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <cstdlib>

#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "platform/Exceptions.h"

TessquillApplication::TessquillApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setStyle("Fusion");
  setApplicationName(Title());
  // Qt's own texts, dates and numbers in the interface's language, whatever
  // the system's; Qt's own dialogs (font, colour, file and folder choosers)
  // take their words from the translation files, without which they stay
  // English.
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  auto* translator = new QTranslator(this);
  if (translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(translator);
}

QString TessquillApplication::Title() { return QStringLiteral("Q.U.E.L.M.O.R. - Gamedata editor"); }

bool TessquillApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(std::runtime_error("Unknown exception"));
  }
  return false;
}

void TessquillApplication::ShowException(const std::exception& e) {
  // Our own exceptions carry code-page text; anything else comes from the
  // standard library and is plain ASCII in practice.
  const QString text = dynamic_cast<const Exception*>(&e) ? ToQ(e.what()) : QString::fromLocal8Bit(e.what());
  ShowMessageBox(QMessageBox::Critical, text, "ExceptionBox");
}

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

void ChooseOffscreenWithoutDisplay() {
  if (std::getenv("QT_QPA_PLATFORM")) return;
  if (!DisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
