#include "forms/Application.h"
#include "forms/FormsUi.h"
#include "forms/MainForm.h"

// The program block: the application object, the windows, the message loop.
int main(int argc, char** argv) {
  ChooseOffscreenWithoutDisplay();
  TessquillApplication app(argc, argv);
  CreateForms();
  Form1->show();
  return app.exec();
}
