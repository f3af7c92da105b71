/*
 * Checks whether a QFileDialog built from Qt's own widgets shows its texts whole.
 * CutFileDialogText looks at the detail view's column titles and cells, then at the total column
 * width, then at the filter combo's edit field. It returns a description of the first text that
 * does not fit, or an empty string when everything fits. WaitUntilListed runs events until the
 * dialog's listing stops changing, so a check runs only after the file model has filled the view.
 */
#include "FileDialogTexts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QThread>
#include <QTreeView>

std::string CutFileDialogText(QFileDialog* dialog) {
  auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view || !view->isVisible()) return "no detail view";
  const QAbstractItemModel* model = view->model();
  const QModelIndex root = view->rootIndex();
  QHeaderView* header = view->header();
  const QFontMetrics cells(view->font());
  const QFontMetrics titles(header->font());
  // Both sides of a cell need a focus-frame margin plus one pixel. With a metric of 1, that adds 4
  // pixels.
  const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
  int shown = 0;
  for (int c = 0; c < header->count(); ++c) {
    if (header->isSectionHidden(c)) continue;
    const int width = header->sectionSize(c);
    shown += width;
    const QString title = model->headerData(c, Qt::Horizontal).toString();
    if (width < titles.horizontalAdvance(title)) return "the title " + title.toStdString();
    for (int r = 0; r < model->rowCount(root); ++r) {
      const QString text = model->index(r, c, root).data().toString();
      // The name column also needs room for its icon and half a margin. For example, 60 + 4 + 16 +
      // 2 = 82.
      const int needed = cells.horizontalAdvance(text) + margin + (c == 0 ? icon + margin / 2 : 0);
      if (width < needed)
        return "\"" + text.toStdString() + "\" in " + std::to_string(width) + " of " + std::to_string(needed);
    }
  }
  // A dialog at least as wide as the screen's available area cannot grow any further. From this
  // point only the per-column checks above apply.
  if (dialog->screen() && dialog->frameGeometry().width() >= dialog->screen()->availableGeometry().width()) return {};
  // When the visible sections add up to more than the viewport, part of a column is scrolled out
  // of view.
  if (shown > view->viewport()->width())
    return "columns of " + std::to_string(shown) + " in a view of " + std::to_string(view->viewport()->width());
  auto* filter = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  if (filter && filter->isVisible()) {
    QStyleOptionComboBox option;
    option.initFrom(filter);
    const QRect field =
        filter->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, filter);
    if (field.width() < QFontMetrics(filter->font()).horizontalAdvance(filter->currentText()))
      return "the filter \"" + filter->currentText().toStdString() + "\"";
  }
  return {};
}

bool WaitUntilListed(QFileDialog* dialog, int timeoutMs) {
  auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return false;
  // Starting at -1 means the first poll can never count as unchanged.
  int rows = -1;
  int same = 0;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
    const int now = view->model()->rowCount(view->rootIndex());
    // Any change, or an empty list, resets the count. Ten unchanged polls with a 10 ms sleep each
    // mean the list has held steady for at least 100 ms.
    same = now > 0 && now == rows ? same + 1 : 0;
    rows = now;
    if (same >= 10) return true;
  }
  return false;
}
