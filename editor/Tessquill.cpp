#include <QIcon>
#include <QMetaObject>
#include <cstdio>
#include <cstdlib>

#include "forms/Application.h"
#include "forms/FormsUi.h"
#include "forms/main/MainForm.h"

// The program block: the application object, the windows, the message loop.
int main(int argc, char** argv) {
  // Without a display only a run that ends by itself can work: nobody could
  // close the window of any other.
  TForm1::CommandLine = CommandLineParams(argc, argv);
  if (!std::getenv("QT_QPA_PLATFORM") && !DisplayAvailable()) {
    if (!ParseCommandLine(TForm1::CommandLine).CloseAtOnce) {
      std::fprintf(stderr,
                   "Tessquill: no display found. Without one, only a command line that ends with \"/q\" "
                   "can run (for example: Tessquill \"/profile name\" /q).\n");
      return 2;
    }
    TForm1::Headless = true;
  }
  ChooseOffscreenWithoutDisplay();
  // Qt sees none of the arguments: they are the editor's own, and one that
  // Qt took for an option of its own ("-platform" ...) would end the run.
  int qtArgc = 1;
  char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("Tessquill"), nullptr};
  TessquillApplication app(qtArgc, qtArgv);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/forms/images/Tessquill48.png")));
  CreateForms();
  Form1->show();
  // The first showing runs once the message loop has started, so that "/q"
  // can end the loop.
  QMetaObject::invokeMethod(Form1, &TForm1::FormShow, Qt::QueuedConnection);
  return app.exec();
}
