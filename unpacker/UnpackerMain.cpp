#include "UnpackerMain.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string_view>
#include <thread>

#include "Dialogs.h"
#include "Errors.h"
#include "Extract.h"
#include "ProgressDlg.h"

namespace {

bool HeadlessPlatform(std::string_view name) { return name.starts_with("offscreen") || name.starts_with("minimal"); }

// The report of an error that nobody handled: its kind and its description.
std::string UnhandledErrorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const EInOutError& e) {
    return std::string(EInOutError::Kind()) + ": " + e.Message();
  } catch (const std::exception& e) {
    return std::string("Exception: ") + e.what();
  } catch (...) {
    return "Exception: unknown error";
  }
}

std::string CurrentFolder() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

int RunWithoutDisplay(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fputs(
        "unpacker: no display to choose an archive on; give it as the first argument:\n"
        "  unpacker ARCHIVE [OUTPUT FOLDER]\n",
        stderr);
    return 2;
  }
  SetExtractionUi(nullptr);
  try {
    ExtractArchive(args[0], args.size() > 1 ? args[1] : std::string());
  } catch (...) {
    std::fprintf(stderr, "Application Error: %s\n", UnhandledErrorText(std::current_exception()).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return !HeadlessPlatform(platform);
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

int RunUnpacker(const std::vector<std::string>& Args, bool Display, GuiExtractionUi* Ui) {
  if (!Display) return RunWithoutDisplay(Args);

  std::string archive;
  std::string folder;
  if (!Args.empty()) {
    archive = Args[0];
    if (Args.size() > 1) folder = Args[1];
  } else {
    ArchivePath = SelectArchiveFile(nullptr);
    if (ArchivePath.empty()) return 0;
    OutputFolder = SelectFolder(nullptr, "Select output directory", true, CurrentFolder());
    archive = ArchivePath;
    folder = OutputFolder;
  }

  // Windows belong to the GUI thread, so the walk runs on a worker while this
  // thread runs the dialogs.
  GuiExtractionUi ownUi;
  SetExtractionUi(Ui ? Ui : &ownUi);
  ProgressDlgHandle = nullptr;
  CancelFlag = 0;
  // The worker may still need this thread for its error box after the user
  // closed the last window, so closing it must not end the loop.
  QApplication::setQuitOnLastWindowClosed(false);
  std::exception_ptr unhandled;
  std::atomic<bool> finished{false};
  QEventLoop loop;
  std::thread worker([&] {
    try {
      ExtractArchive(archive, folder);
    } catch (...) {
      unhandled = std::current_exception();
    }
    finished = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  while (!finished.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  SetExtractionUi(nullptr);

  int code = 0;
  if (unhandled) {
    QMessageBox box(QMessageBox::Critical, "Application Error", QString::fromStdString(UnhandledErrorText(unhandled)),
                    QMessageBox::Ok);
    box.setObjectName("ApplicationError");
    box.exec();
    code = 1;
  }
  // The run is over; a progress dialog still showing goes with it.
  DestroyProgressDialog();
  return code;
}

void UseRussianForQt() {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  auto* translation = new QTranslator(qApp);
  if (translation->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translation);
}

int UnpackerMain(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!DisplayAvailable()) return RunUnpacker(args, false);
  // A display named in the environment may still be unreachable; Qt then
  // falls back to offscreen instead of ending the program.
  if (!std::getenv("QT_QPA_PLATFORM")) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", wayland && *wayland ? "wayland;xcb;offscreen" : "xcb;offscreen", 1);
  }
  // Qt sees none of the arguments: they are paths, never options of its own.
  int qtArgc = 1;
  char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("unpacker"), nullptr};
  QApplication app(qtArgc, qtArgv);
  UseRussianForQt();
  if (HeadlessPlatform(QGuiApplication::platformName().toStdString())) return RunUnpacker(args, false);
  QApplication::setStyle("Fusion");
  QApplication::setWindowIcon(ProgramIcon());
  return RunUnpacker(args, true);
}
