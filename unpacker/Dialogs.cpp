#include "Dialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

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

// Qt sizes the file list's columns by English samples ("10/29/81 02:02PM"),
// which cut the Russian dates, sizes and kinds, and the filter line is no
// wider than the name line. Each listing shown sizes the columns to their
// texts, and the dialog grows, keeping its centre and within the screen,
// until they and the filter line show whole.
class TFitToTexts : public QObject {
 public:
  explicit TFitToTexts(QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {
    if (auto* filter = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
      filter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The listing comes from a thread of the file model, after the dialog opened.
    if (auto* files = dialog->findChild<QFileSystemModel*>())
      connect(files, &QFileSystemModel::directoryLoaded, this, [this] { Fit(); });
    dialog->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) QTimer::singleShot(0, this, [this] { Fit(); });
    return false;
  }

 private:
  // How much wider the dialog must be for everything to show.
  int MissingWidth() const {
    int missing = 0;
    if (auto* view = dialog_->findChild<QTreeView*>(QStringLiteral("treeView"))) {
      QHeaderView* header = view->header();
      int columns = 0;
      for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        int texts =
            std::max(static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c), header->sectionSizeHint(c));
        // Room for names also in an empty folder.
        if (c == 0) texts = std::max(texts, view->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('w'))));
        header->resizeSection(c, texts);
        columns += texts;
      }
      missing = columns - view->viewport()->width();
    }
    auto* filter = dialog_->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (filter && filter->isVisible()) missing = std::max(missing, filter->sizeHint().width() - filter->width());
    return missing;
  }

  void Fit() {
    const int missing = MissingWidth();
    if (!dialog_->isVisible() || !dialog_->screen()) return;
    const QRect area = dialog_->screen()->availableGeometry();
    // What the dialog grows by need not all reach the list: the side bar may
    // take a part.
    for (int round = 0; round < 3; ++round) {
      const int more = round == 0 ? missing : MissingWidth();
      const QRect outer = dialog_->frameGeometry();
      if (more <= 0 || outer.width() >= area.width()) return;
      const int width = std::min(outer.width() + more, area.width());
      const int left = std::clamp(outer.left() - (width - outer.width()) / 2, area.left(), area.right() + 1 - width);
      const QRect client = dialog_->geometry();
      dialog_->setGeometry(left + client.left() - outer.left(), client.top(), width - (outer.width() - client.width()),
                           client.height());
    }
  }

  QFileDialog* dialog_;
};

}  // namespace

std::string SelectArchiveFile(QWidget* Owner) {
  QFileDialog dialog(Owner, "Select file to unpack...");
  dialog.setObjectName("SelectArchiveFile");
  dialog.setProxyModel(new TRussianFileList(&dialog));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter("Q.U.E.L.M.O.R. game database (*.db?)");
  new TFitToTexts(&dialog);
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
  new TFitToTexts(&dialog);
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
