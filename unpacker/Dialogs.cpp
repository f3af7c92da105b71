#include "Dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

std::string ArchivePath;
std::string OutputFolder;
std::string InitialFolder;

namespace {

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

std::string SelectArchiveFile(QWidget* Owner) {
  QFileDialog dialog(Owner, "Select file to unpack...");
  dialog.setObjectName("SelectArchiveFile");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter("Q.U.E.L.M.O.R. game database (*.db?)");
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return {};
  return Native(QFileInfo(files.first()).absoluteFilePath());
}

void BrowseCallback(QFileDialog* Browser) { Browser->setDirectory(FromNative(InitialFolder)); }

std::string SelectFolder(QWidget* Owner, const std::string& Title, bool NewStyle, const std::string& StartFolder) {
  InitialFolder = StartFolder;
  QFileDialog dialog(Owner, QString::fromStdString(Title));
  dialog.setObjectName("SelectFolder");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setSizeGripEnabled(NewStyle);
  if (!InitialFolder.empty()) BrowseCallback(&dialog);
  if (dialog.exec() != QDialog::Accepted) return StartFolder;
  const QList<QUrl> chosen = dialog.selectedUrls();
  if (chosen.isEmpty() || !chosen.first().isLocalFile() || chosen.first().toLocalFile().isEmpty()) {
    return StartFolder;
  }
  return Native(chosen.first().toLocalFile());
}

void CenterOnDesktop(QWidget* Window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect d = screen->geometry();
  const QRect w = Window->frameGeometry();
  // Right and bottom edges as exclusive coordinates, as the desktop gives them.
  const int x = (d.left() + (d.left() + d.width()) - w.width()) / 2;
  const int y = (d.top() + (d.top() + d.height()) - w.height()) / 2;
  Window->move(x, y);
  Window->update();
}
