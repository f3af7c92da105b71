#include "Dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QUrl>

std::string ArchivePath;
std::string OutputFolder;
std::string InitialFolder;

namespace {

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Qt's own file list gives sizes and dates in the system's language and
// leaves "Folder" untranslated; this one speaks the program's, as the rest
// of the chooser does. The file model's own order stays (folders first).
class TRussianFileList : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void sort(int column, Qt::SortOrder order) override {
    if (sourceModel()) sourceModel()->sort(column, order);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
    const QVariant given = QSortFilterProxyModel::data(index, role);
    if (!model || role != Qt::DisplayRole) return given;
    const QModelIndex entry = mapToSource(index);
    if (index.column() == 1 && !model->isDir(entry)) return QLocale().formattedDataSize(model->size(entry));
    if (index.column() == 2 && given.toString() == QLatin1String("Folder")) return QString::fromUtf8("Папка");
    if (index.column() == 2 && given.toString() == QLatin1String("Drive")) return QString::fromUtf8("Диск");
    if (index.column() == 3) return QLocale().toString(model->lastModified(entry), QLocale::ShortFormat);
    return given;
  }
};

}  // namespace

std::string SelectArchiveFile(QWidget* Owner) {
  QFileDialog dialog(Owner, "Select file to unpack...");
  dialog.setObjectName("SelectArchiveFile");
  dialog.setProxyModel(new TRussianFileList(&dialog));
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
  dialog.setProxyModel(new TRussianFileList(&dialog));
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
