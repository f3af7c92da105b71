#include "forms/dialogs/Choosers.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTreeView>
#include <algorithm>

#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"

namespace {

QIcon Swatch(TColor color) {
  QPixmap pixmap(24, 12);
  pixmap.fill(VclColor(color));
  return QIcon(pixmap);
}

// The chosen QFont in the record's terms; character set, colour and pitch
// are not the dialog's business and stay as they were.
TFont FromChosenFont(const QFont& chosen, const TFont& was) {
  TFont font = was;
  const QString family = chosen.family();
  // "MS Sans Serif" is offered as its substitute: choosing that face again
  // is choosing the stored one. Face names match in any letter case.
  const bool sameFace = family.compare(ToQ(was.Name), Qt::CaseInsensitive) == 0 ||
                        family.compare(QFont::substitute(ToQ(was.Name)), Qt::CaseInsensitive) == 0;
  if (!sameFace) font.Name = FromQ(family);
  if (chosen.pointSize() > 0)
    font.Size = chosen.pointSize();
  else if (chosen.pixelSize() > 0)
    font.Size = (chosen.pixelSize() * 72 + 48) / 96;
  font.Style = (chosen.bold() ? vfsBold : 0u) | (chosen.italic() ? vfsItalic : 0u) |
               (chosen.underline() ? vfsUnderline : 0u) | (chosen.strikeOut() ? vfsStrikeOut : 0u);
  return font;
}

// The font the dialog opens on: the face that shows the record (a stored
// face we do not have is listed under its substitute), its style and its
// size in points, as the dialog lists them.
QFont StartFont(const TFont& font) {
  const QFont shown = ToQFont(font);
  // The substitute comes back in lower case; the dialog lists the faces as
  // the font database spells them.
  QString family = QFont::substitute(ToQ(font.Name));
  for (const QString& listed : QFontDatabase::families())
    if (listed.compare(family, Qt::CaseInsensitive) == 0) family = listed;
  QFont start(family);
  start.setPointSize(shown.pixelSize() > 0 ? (shown.pixelSize() * 72 + 48) / 96 : 8);
  start.setBold(shown.bold());
  start.setItalic(shown.italic());
  start.setUnderline(shown.underline());
  start.setStrikeOut(shown.strikeOut());
  // The dialog finds the style by its name. The names Qt makes up for a
  // weight and slant are translated, the faces' own are not, so the face's
  // own name is given.
  for (const QString& style : QFontDatabase::styles(family)) {
    if (QFontDatabase::bold(family, style) == start.bold() && QFontDatabase::italic(family, style) == start.italic()) {
      start.setStyleName(style);
      break;
    }
  }
  return start;
}

// Whether the dialog gives back what it opened on.
bool SameChoice(const QFont& a, const QFont& b) {
  return a.family() == b.family() && a.bold() == b.bold() && a.italic() == b.italic() &&
         a.pointSize() == b.pointSize() && a.underline() == b.underline() && a.strikeOut() == b.strikeOut();
}

}  // namespace

bool ChooseFont(QWidget* parent, const char* name, TFont& font) {
  QFontDialog dialog(parent);
  dialog.setObjectName(name);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setCurrentFont(StartFont(font));
  const QFont opened = dialog.currentFont();

  // The text colour beside underline and strike-out.
  TColor color = font.Color;
  QPushButton* colorButton = nullptr;
  for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
    auto* layout = qobject_cast<QBoxLayout*>(box->layout());
    if (!layout || box->findChildren<QCheckBox*>().isEmpty()) continue;
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(Q("Цвет:"), box);
    colorButton = new QPushButton(box);
    colorButton->setObjectName("FontColor");
    colorButton->setIcon(Swatch(color));
    colorButton->setIconSize(QSize(24, 12));
    label->setBuddy(colorButton);
    row->addWidget(label);
    row->addWidget(colorButton, 1);
    layout->addLayout(row);
    QObject::connect(colorButton, &QPushButton::clicked, &dialog, [&] {
      if (ChooseColor(&dialog, "FontColorDialog", color)) colorButton->setIcon(Swatch(color));
    });
    break;
  }

  if (dialog.exec() != QDialog::Accepted) return false;
  // Nothing chosen but OK: the record stays exactly as it was (face name as
  // stored, every style bit, size), whatever the dialog could show of it.
  if (!SameChoice(dialog.selectedFont(), opened)) font = FromChosenFont(dialog.selectedFont(), font);
  font.Color = color;
  return true;
}

bool ChooseColor(QWidget* parent, const char* name, TColor& color) {
  QColorDialog dialog(VclColor(color), parent);
  dialog.setObjectName(name);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QColor chosen = dialog.selectedColor();
  color = RGBColor(chosen.red(), chosen.green(), chosen.blue());
  return true;
}

TFileDialog::TFileDialog(QWidget* parent, const char* name, const QString& caption) : QFileDialog(parent, caption) {
  setObjectName(name);
  setOption(QFileDialog::DontUseNativeDialog);
  setProxyModel(new TLocalFileColumns(this));
  // The listing comes from a thread of the file model, after the dialog opened.
  if (auto* files = findChild<QFileSystemModel*>())
    connect(files, &QFileSystemModel::directoryLoaded, this, [this] { FitToTexts(); });
  if (auto* filter = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
    filter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void TFileDialog::showEvent(QShowEvent* event) {
  QFileDialog::showEvent(event);
  // Sized by now, its layout included.
  if (!event->spontaneous()) {
    PlaceAtMainFormCentre(this);
    FitToTexts();
  }
}

void TFileDialog::FitToTexts() {
  // Qt sizes the columns by English samples ("10/29/81 02:02PM"), which
  // cut the Russian dates, sizes and kinds, and the filter line is no wider
  // than the name line.
  auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* filter = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  auto missingWidth = [view, filter] {
    int missing = 0;
    if (view) {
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
    if (filter && filter->isVisible()) missing = std::max(missing, filter->sizeHint().width() - filter->width());
    return missing;
  };
  if (!isVisible() || !screen()) {
    missingWidth();
    return;
  }
  // What the dialog grows by need not all reach the list: the side bar may
  // take a part. It grows in its client area, which the frame, known only
  // once the window system has framed the dialog, leaves as it is.
  const int widest = screen()->availableGeometry().width();
  for (int round = 0; round < 3; ++round) {
    const int grow = std::min(missingWidth(), widest - FrameSize(this).width());
    if (grow <= 0) return;
    resize(width() + grow, height());
    PlaceAtMainFormCentre(this);
  }
}

QVariant TLocalFileColumns::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
    return QSortFilterProxyModel::data(index, role);
  const QModelIndex source = mapToSource(index);
  switch (index.column()) {
    case 1:
      return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
    case 2: {
      // The kinds of files come from the MIME database, which speaks the
      // program's language; these two Qt names itself.
      const QString kind = QSortFilterProxyModel::data(index, role).toString();
      if (kind == QLatin1String("Folder")) return Q("Папка");
      if (kind == QLatin1String("Drive")) return Q("Диск");
      return kind;
    }
    default:
      return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
  }
}

void TLocalFileColumns::sort(int column, Qt::SortOrder order) {
  if (sourceModel()) sourceModel()->sort(column, order);
}
