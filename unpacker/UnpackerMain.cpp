#include "UnpackerMain.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Errors.h"
#include "Extract.h"

namespace {

// Offscreen and minimal platforms show nothing to a user: there is no display.
bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) {
    return std::strncmp(platform, "offscreen", 9) != 0 && std::strncmp(platform, "minimal", 7) != 0;
  }
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

class BoxUi final : public IExtractionUi {
 public:
  void StartProgressDialog() override {}
  void SetProgressPos(int) override {}
  void ShowUnsupportedFile() override {
    QMessageBox box(QMessageBox::Critical, "Error", "Unsupported file", QMessageBox::Ok);
    box.exec();
  }
};

}  // namespace

int UnpackerMain(int argc, char** argv) {
  if (argc < 2) return 0;
  const bool display = DisplayAvailable();
  std::unique_ptr<QApplication> app;
  BoxUi boxUi;
  if (display) {
    app = std::make_unique<QApplication>(argc, argv);
    SetExtractionUi(&boxUi);
  }
  int code = 0;
  try {
    ExtractArchive(argv[1], argc > 2 ? argv[2] : "");
  } catch (const Exception& e) {
    const std::string text = std::string(EInOutError::Kind()) + ": " + e.Message();
    if (display) {
      QMessageBox box(QMessageBox::Critical, "Application Error", QString::fromStdString(text), QMessageBox::Ok);
      box.exec();
    } else {
      std::fprintf(stderr, "Application Error: %s\n", text.c_str());
    }
    code = 1;
  }
  SetExtractionUi(nullptr);
  return code;
}
