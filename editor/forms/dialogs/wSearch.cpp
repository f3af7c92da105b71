/*
 * Runs the extended search window over the shared Search object. Its controls are copied into
 * Search.Settings before each command. The hits in Search.Found are shown through TFoundModel,
 * which holds only a row count. The delegate paints every row by reading the table's columns
 * directly. The header and list sit in a horizontally scrolling pane, and the header's section
 * widths set the list's width. Search.View points at the window for its lifetime. Button and menu
 * handlers go through Run, so an exception is shown instead of reaching Qt.
 */
#include "forms/dialogs/wSearch.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>

#include "forms/Application.h"
#include "forms/look/ListClicks.h"
#include "forms/look/PopupMenus.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclColor.h"
#include "forms/main/MainForm.h"

// The file list the search commands work on.
TStringList FindFiles;
// Passed on each time selected hits are added to favourites or a profile.
bool BackSearchOn = true;
TForm11* Form11 = nullptr;

namespace {

// The window is sizeable; its designed size and minimum are those of its
// outer frame.
const QSize kClientSize(565, 456);
// The outer frame is 8 wider and 33 higher than the client area.
const QSize kOuterSize(573, 489);
const QSize kOuterMinimum(560, 300);

// Row height, given by the delegate's size hint.
constexpr int kRowHeight = 18;
constexpr int kHeaderHeight = 20;
// Header sections: the blank one, then "Файлы", "Секции", "Параметры", "Значения".
constexpr int kSectionWidth[5] = {18, 200, 100, 100, 100};
// Enforced for each section when it is resized, since the header itself only knows one minimum for
// all.
constexpr int kSectionMinimum[5] = {18, 50, 100, 100, 100};
const char* const kSectionText[5] = {"", "Файлы", "Секции", "Параметры", "Значения"};

// The even rows' colour, $D0DDC1.
constexpr TColor kEvenRowColor = 0xD0DDC1;

// A handler run from a signal shows its failure here: Qt lets no exception
// pass through its signal code.
void Run(const std::function<void()>& handler) {
  // A std::exception shows its own message; anything else is shown as an unknown exception.
  try {
    handler();
  } catch (const std::exception& e) {
    TessquillApplication::ShowException(e);
  } catch (...) {
    TessquillApplication::ShowException(std::runtime_error("Unknown exception"));
  }
}

// Runs `onResize` whenever the watched widget changes its size.
class TResizeHook : public QObject {
 public:
  // Owned by the watched widget, so the hook goes when the widget goes.
  TResizeHook(QWidget* watched, std::function<void()> onResize) : QObject(watched), onResize_(std::move(onResize)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) onResize_();
    // The event still reaches the widget.
    return false;
  }

 private:
  std::function<void()> onResize_;
};

// Rows 18 high, each drawn by the window.
class TFindListDelegate : public QStyledItemDelegate {
 public:
  TFindListDelegate(TForm11* form, QListView* list) : QStyledItemDelegate(list), form_(form), list_(list) {}
  // The width is ignored, because the list's width is set by LayOutHits.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {1, kRowHeight}; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The row spans the whole viewport width whatever rectangle the view gives.
    const QRect row(0, option.rect.top(), list_->viewport()->width(), option.rect.height());
    form_->FindListDrawItem(painter, index.row(), row, option.state.testFlag(QStyle::State_Selected),
                            option.state.testFlag(QStyle::State_HasFocus));
  }

 private:
  TForm11* form_;
  QListView* list_;
};

// The longest beginning of a text (of `length` characters, `prefix(n)`
// giving its first n) that fits into `width` pixels with "..." after it, or
// "..." alone; the text itself when it fits. Widths grow with the length,
// so the beginning is found by halving, and only as much of a long text is
// measured as could ever fit.
template <typename Prefix>
QString Fitted(qsizetype length, const Prefix& prefix, const QFontMetrics& metrics, int width) {
  // Doubling search for a length that is too wide. If 40 characters fit, prefixes of 16 and 32
  // fit, 64 does not, and tooWide stops at 64.
  qsizetype tooWide = 16;
  while (tooWide < length && metrics.horizontalAdvance(prefix(tooWide)) <= width) tooWide *= 2;
  // The doubling ran out before finding a prefix too wide. The whole text is measured, and if that
  // fails too, the bound becomes its length.
  if (tooWide >= length) {
    QString whole = prefix(length);
    if (metrics.horizontalAdvance(whole) <= width) return whole;
    tooWide = length;
  }
  const QString dots = QStringLiteral("...");
  // A prefix of tooWide characters did not fit even without dots, so the answer is below it.
  qsizetype lo = 0, hi = tooWide - 1;
  while (lo < hi) {
    // Rounding up means lo = mid always moves, so the loop ends.
    const qsizetype mid = (lo + hi + 1) / 2;
    if (metrics.horizontalAdvance(prefix(mid) + dots) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  // If even one character with "..." is too wide, lo stays 0 and only "..." is left.
  return prefix(lo) + dots;
}

}  // namespace

// ---- TFoundModel ----

TFoundModel::TFoundModel(const TFoundTable& table, QObject* parent) : QAbstractListModel(parent), table_(table) {}

// Rows appear only when the model is told. The table may already hold more than shown_.
int TFoundModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

// There is no data, because FindListDrawItem paints the rows from the table.
QVariant TFoundModel::data(const QModelIndex&, int) const { return {}; }

void TFoundModel::Empty() {
  beginResetModel();
  shown_ = 0;
  endResetModel();
}

// Appends only the new rows. With 3 shown and 7 in the table, rows 3..6 are inserted. A table that
// shrank is reset instead.
void TFoundModel::ShowAdded() {
  const int count = table_.Count();
  if (count == shown_) return;
  if (count < shown_) {
    Refill();
    return;
  }
  beginInsertRows(QModelIndex(), shown_, count - 1);
  shown_ = count;
  endInsertRows();
}

void TFoundModel::Refill() {
  beginResetModel();
  shown_ = table_.Count();
  endResetModel();
}

// The row count is unchanged, and every shown row is marked for a repaint.
void TFoundModel::TextsChanged() {
  if (shown_ > 0) emit dataChanged(index(0), index(shown_ - 1));
}

// ---- TForm11 ----

TForm11::TForm11(QWidget* parent) : TVclDialog(parent, "Form11", TVclBorder::Sizeable, kClientSize, mrCancel) {
  setWindowTitle(Q("Расширенный поиск"));
  KeepOuterMinimumSize(this, kOuterMinimum);

  // Registers the pictures so the resource path below resolves.
  Q_INIT_RESOURCE(wSearch);  // the pictures live in a static library
  ImageList1 = new TImageList(this, "ImageList1", 16, 16);
  // Four 16×16 pictures. 0 and 1 are the sort marks, 2 and 3 the menu icons.
  ImageList1->SetFromStrip(QImage(QStringLiteral(":/forms/images/wSearchImageList1.png")), 4);

  GroupBox1 = new QGroupBox(Q("Настройка"), this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(8, 0, 547, 105);
  FrameThroughTitle(GroupBox1);
  edSearch = new TLabeledEdit(GroupBox1, "edSearch", QRect(16, 32, 241, 21));
  edSearch->SetLabelText(Q("Что ищем:"));

  GroupBox2 = new QGroupBox(Q("Где ищем:"), GroupBox1);
  GroupBox2->setObjectName("GroupBox2");
  FrameThroughTitle(GroupBox2);
  GroupBox2->setGeometry(16, 56, 241, 41);
  cbParam = new QCheckBox(Q("Параметры"), GroupBox2);
  cbParam->setObjectName("cbParam");
  cbParam->setGeometry(8, 18, 97, 17);
  cbParam->setChecked(true);
  cbValue = new QCheckBox(Q("Значения"), GroupBox2);
  cbValue->setObjectName("cbValue");
  cbValue->setGeometry(128, 18, 97, 17);

  GroupBox3 = new QGroupBox(Q("Указанная строка"), GroupBox1);
  GroupBox3->setObjectName("GroupBox3");
  FrameThroughTitle(GroupBox3);
  GroupBox3->setGeometry(264, 24, 137, 73);
  rbVhodit = new QRadioButton(Q("Входит"), GroupBox3);
  rbVhodit->setObjectName("rbVhodit");
  rbVhodit->setGeometry(8, 22, 113, 17);
  rbVhodit->setChecked(true);
  rbNeVhodit = new QRadioButton(Q("Не входит"), GroupBox3);
  rbNeVhodit->setObjectName("rbNeVhodit");
  rbNeVhodit->setGeometry(8, 46, 113, 17);

  cbInFinder = new QCheckBox(Q("Искать в найденном"), GroupBox1);
  cbInFinder->setObjectName("cbInFinder");
  cbInFinder->setGeometry(408, 32, 129, 17);
  cbCleare = new QCheckBox(Q("Очищать результаты"), GroupBox1);
  cbCleare->setObjectName("cbCleare");
  cbCleare->setGeometry(408, 48, 129, 17);
  cbCleare->setChecked(true);
  BitBtn1 = new QPushButton(Q("Найти"), GroupBox1);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setGeometry(408, 72, 129, 25);
  // No default button: Enter in the search text does not search.
  BitBtn1->setAutoDefault(false);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setGeometry(8, 112, 545, 329);
  // No vertical bar on the box, because the list scrolls its rows itself.
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ScrollBox1->setBackgroundRole(QPalette::Base);
  // Together with the pane's minimum width from LayOutHits, the pane fills the box until the
  // sections are wider than the box.
  ScrollBox1->setWidgetResizable(true);
  hitsPane_ = new QWidget;
  hitsPane_->setObjectName("ScrollBox1Contents");
  hitsPane_->setBackgroundRole(QPalette::Base);
  hitsPane_->setAutoFillBackground(true);
  ScrollBox1->setWidget(hitsPane_);

  HeaderControl1 = new QHeaderView(Qt::Horizontal, hitsPane_);
  HeaderControl1->setObjectName("HeaderControl1");
  headerModel_ = new QStandardItemModel(0, 5, this);
  for (int s = 0; s < 5; ++s) headerModel_->setHeaderData(s, Qt::Horizontal, Q(kSectionText[s]));
  HeaderControl1->setModel(headerModel_);
  // The smallest of all section minimums. Larger minimums are restored in
  // HeaderControl1SectionResize.
  HeaderControl1->setMinimumSectionSize(kSectionMinimum[0]);
  HeaderControl1->setStretchLastSection(false);
  HeaderControl1->setSectionsClickable(true);
  HeaderControl1->setHighlightSections(false);
  HeaderControl1->setSortIndicatorShown(false);
  HeaderControl1->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int s = 0; s < 5; ++s) HeaderControl1->resizeSection(s, kSectionWidth[s]);
  // The blank first section keeps its width.
  HeaderControl1->setSectionResizeMode(0, QHeaderView::Fixed);

  FindList = new QListView(hitsPane_);
  FindList->setObjectName("FindList");
  model_ = new TFoundModel(Search.Found, this);
  FindList->setModel(model_);
  FindList->setUniformItemSizes(true);
  FindList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FindList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FindList->setFrameShape(QFrame::NoFrame);
  FindList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FindList->setItemDelegate(new TFindListDelegate(this, FindList));
  // A right click opens FindMenu and changes nothing else: the selection
  // decides which hits are added.
  TakeLeftButtonOnly(FindList->viewport());

  FindMenu = new QMenu(this);
  FindMenu->setObjectName("FindMenu");
  // A caption of "-" makes a separator. It gets no text, icon or shortcut and is not added to the
  // list.
  const auto item = [this](const char* name, const char* caption, int picture, const QKeySequence& shortcut) {
    auto* action = new QAction(FindMenu);
    action->setObjectName(name);
    if (std::string_view(caption) == "-") {
      action->setSeparator(true);
    } else {
      action->setText(Q(caption));
      action->setIcon(ImageList1->Icon(picture));
      action->setShortcut(shortcut);
      // The shortcuts act while the list has the focus.
      action->setShortcutContext(Qt::WidgetShortcut);
      // The action must belong to the list for a widget-context shortcut to fire there.
      FindList->addAction(action);
    }
    FindMenu->addAction(action);
    return action;
  };
  N1 = item("N1", "Добавить в Избранное", 2, QKeySequence(Qt::CTRL | Qt::Key_I));
  N2 = item("N2", "-", -1, {});
  N3 = item("N3", "Добавить в Профиль", 3, QKeySequence(Qt::CTRL | Qt::Key_P));
  FindList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FindList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { FindMenu->popup(FindList->viewport()->mapToGlobal(pos)); });
  // The items are enabled only while hits are selected.
  connect(FindMenu, &QMenu::aboutToShow, this, &TForm11::FindMenuPopup);
  connect(N1, &QAction::triggered, this, [this] { Run([this] { N1Click(); }); });
  connect(N3, &QAction::triggered, this, [this] { Run([this] { N3Click(); }); });

  connect(BitBtn1, &QPushButton::clicked, this, [this] { Run([this] { BitBtn1Click(); }); });
  connect(cbInFinder, &QCheckBox::toggled, this, &TForm11::cbInFinderClick);
  connect(HeaderControl1, &QHeaderView::sectionClicked, this,
          [this](int section) { Run([this, section] { HeaderControl1SectionClick(section); }); });
  connect(HeaderControl1, &QHeaderView::sectionResized, this,
          [this](int section, int, int) { HeaderControl1SectionResize(section); });
  // The scroll box resizes the pane, and the hook lays the header and list out again.
  new TResizeHook(hitsPane_, [this] { LayOutHits(); });

  setTabOrder(edSearch, cbParam);
  setTabOrder(cbParam, cbValue);
  setTabOrder(cbValue, rbVhodit);
  setTabOrder(rbVhodit, cbInFinder);
  setTabOrder(cbInFinder, cbCleare);
  setTabOrder(cbCleare, BitBtn1);
  setTabOrder(BitBtn1, FindList);

  // Cleared again in the destructor.
  Search.View = this;
  FormCreate();
  // The first layout, before any resize has happened.
  LayOutHits();
}

TForm11::~TForm11() { Search.View = nullptr; }

void TForm11::FormCreate() { UpdateSortMarks(); }

void TForm11::showEvent(QShowEvent* event) {
  TVclDialog::showEvent(event);
  // The designed size is the outer one; later openings keep what the user made of it.
  if (!outerSizeSet_ && !event->spontaneous()) {
    outerSizeSet_ = true;
    PlaceAtMainFormCentre(this, kOuterSize);
  }
}

void TForm11::resizeEvent(QResizeEvent* event) {
  TVclDialog::resizeEvent(event);
  // The settings group stretches to the right, its right-hand controls keep
  // their distance to its right edge, the hits take the rest of the window.
  const int dw = width() - kClientSize.width();
  // The change from the designed client size. At the outer minimum of 560×300 the client is
  // 552×267, so dw is -13 and dh is -189. The group becomes 534 wide and the scroll box 532×140.
  const int dh = height() - kClientSize.height();
  GroupBox1->setGeometry(8, 0, 547 + dw, 105);
  GroupBox3->move(264 + dw, 24);
  cbInFinder->move(408 + dw, 32);
  cbCleare->move(408 + dw, 48);
  BitBtn1->move(408 + dw, 72);
  ScrollBox1->setGeometry(8, 112, std::max(0, 545 + dw), std::max(0, 329 + dh));
}

void TForm11::keyPressEvent(QKeyEvent* event) {
  // No cancel button: Esc closes nothing (the close box still does).
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  TVclDialog::keyPressEvent(event);
}

// With sections of 18+200+100+100+100 = 518 in a 545-wide box, the header is 545 wide and the list
// 518.
void TForm11::LayOutHits() {
  // FindList is as wide as the header's sections; the box scrolls sideways
  // when they are wider than it is, and the list scrolls its rows itself.
  int sections = 0;
  for (int s = 0; s < 5; ++s) sections += HeaderControl1->sectionSize(s);
  // The minimum is set only when it changes, since a change can resize the pane and bring the hook
  // back here.
  if (hitsPane_->minimumWidth() != sections) hitsPane_->setMinimumWidth(sections);
  const int width = std::max(sections, hitsPane_->width());
  HeaderControl1->setGeometry(0, 0, width, kHeaderHeight);
  // The list fills the pane below the header.
  FindList->setGeometry(0, kHeaderHeight, sections, std::max(0, hitsPane_->height() - kHeaderHeight));
}

void TForm11::TakeSettings() {
  TSearchSettings& s = Search.Settings;
  s.Text = FromQ(edSearch->text());
  s.Params = cbParam->isChecked();
  s.Values = cbValue->isChecked();
  s.MustOccur = rbVhodit->isChecked();
  s.InFound = cbInFinder->isChecked();
  // While "Искать в найденном" is checked, the clearing box is disabled and its check mark is
  // ignored.
  s.ClearFirst = cbCleare->isChecked() && cbCleare->isEnabled();
}

// Ascending and without duplicates, however the selection ranges overlap.
std::vector<int> TForm11::SelectedRows() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : FindList->selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// Expects ascending rows. Runs of consecutive rows become single ranges. With rows {2,3,4,9,10}
// and 10 rows in the model, this gives 2..4 and 9..9: a run starting at or past the count is
// dropped, and one crossing it is cut.
void TForm11::SelectRows(const std::vector<int>& rows, int current) {
  const int count = model_->rowCount();
  QItemSelection selection;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    if (rows[i] < count) selection.select(model_->index(rows[i]), model_->index(std::min(rows[j], count - 1)));
    i = j + 1;
  }
  QItemSelectionModel* sel = FindList->selectionModel();
  // The current row is set first with NoUpdate so it does not touch the selection, which
  // ClearAndSelect then replaces.
  if (current >= 0 && current < count) sel->setCurrentIndex(model_->index(current), QItemSelectionModel::NoUpdate);
  sel->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TForm11::BitBtn1Click() {
  TakeSettings();
  // A narrowing keeps the selected positions, a search starts without.
  const bool narrowing = Search.Settings.InFound;
  const std::vector<int> selected = narrowing ? SelectedRows() : std::vector<int>();
  const int current = narrowing ? FindList->currentIndex().row() : -1;
  // The list shows no rows while the search runs. The destructor of showAll brings them back.
  model_->Empty();
  struct TShowAll {
    TForm11* form;
    const std::vector<int>& selected;
    int current;
    bool narrowing;
    // A destructor, so the list is refilled, reselected and repainted also when SearchCommand
    // throws. Run then shows the error. The selected vector is declared before showAll, so it
    // outlives it.
    ~TShowAll() {
      form->model_->Refill();
      if (narrowing) form->SelectRows(selected, current);
      form->FindList->viewport()->update();
    }
  } showAll{this, selected, current, narrowing};
  Search.SearchCommand(FindFiles);
}

void TForm11::SearchFiles() {
  TakeSettings();
  Search.SearchFiles(FindFiles);
  // Only rows appended by the search are added to the list.
  model_->ShowAdded();
}

void TForm11::FilterFound() {
  TakeSettings();
  Search.FilterFound();
  // Filtering can remove rows anywhere, so the whole list is reset.
  model_->Refill();
}

void TForm11::SortFound() {
  Search.SortFound();
  // Sorting keeps the count and changes what each row shows.
  model_->TextsChanged();
}

// Clearing the results before a narrowing makes no sense, so the box is disabled while narrowing
// is on.
void TForm11::cbInFinderClick() { cbCleare->setEnabled(!cbInFinder->isChecked()); }

void TForm11::HeaderControl1SectionClick(int section) {
  // False means nothing changed, so there is nothing to redraw.
  if (!Search.HeaderSectionClick(section)) return;
  UpdateSortMarks();
  // The same rows with other hits: the selection stays on its positions.
  model_->TextsChanged();
  FindList->viewport()->update();
}

void TForm11::HeaderControl1SectionResize(int section) {
  if (section >= 0 && section < 5 && HeaderControl1->sectionSize(section) < kSectionMinimum[section]) {
    HeaderControl1->resizeSection(section, kSectionMinimum[section]);
    // The second call lays the hits out.
    return;  // resized again, and told so again
  }
  LayOutHits();
  FindList->viewport()->update();
}

// Only the sorted column carries a mark: picture 0 when ascending, 1 when descending. The others
// are cleared.
void TForm11::UpdateSortMarks() {
  for (int s = scFile; s <= scValue; ++s) {
    const QVariant mark =
        s == Search.SortColumn ? QVariant(ImageList1->Icon(Search.SortAscending ? 0 : 1)) : QVariant();
    headerModel_->setHeaderData(s, Qt::Horizontal, mark, Qt::DecorationRole);
  }
}

void TForm11::FitText(QString& text, int width) const {
  text = Fitted(
      text.size(), [&](qsizetype n) { return text.left(n); }, QFontMetrics(FindList->font()), width);
}

void TForm11::FindListDrawItem(QPainter* painter, int row, const QRect& rect, bool selected, bool focused) {
  // Rows the table no longer has are left unpainted.
  if (row < 0 || row >= Search.Found.Count()) return;
  const QPalette& palette = FindList->palette();
  // Selected rows use the highlight colour, odd rows are white, and even rows, row 0 among them,
  // take kEvenRowColor.
  const QColor background = selected  ? palette.color(QPalette::Highlight)
                            : row % 2 ? QColor(Qt::white)
                                      : VclColor(kEvenRowColor);
  painter->save();
  painter->fillRect(rect, background);
  painter->setFont(FindList->font());
  painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  const QFontMetrics metrics(FindList->font());
  // Text starts after the blank first section.
  int x = rect.left() + kSectionWidth[0];
  for (int c = scFile; c <= scValue; ++c) {
    // A column is cut where the list's visible width ends (the vertical
    // scroll bar takes the last of it): the text is fitted to what shows, so
    // that a shortened one keeps its "..." in sight.
    const int width = std::min(HeaderControl1->sectionSize(c), rect.right() + 1 - x);
    if (width <= 0) break;
    const std::string_view text = Search.Found.Column(row, static_cast<TSortColumn>(c));
    // Only as much of a long value is converted as could be shown.
    const QString shown = Fitted(
        static_cast<qsizetype>(text.size()), [&](qsizetype n) { return ToQ(AnsiString(text.substr(0, n))); }, metrics,
        width - 4);
    painter->drawText(QRect(x, rect.top(), std::max(0, width - 4), rect.height()),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    x += width;
  }
  // The focus frame goes around the whole row, drawn on the row's own background.
  if (focused) {
    QStyleOptionFocusRect focus;
    focus.initFrom(FindList);
    focus.rect = rect;
    focus.backgroundColor = background;
    FindList->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, FindList);
  }
  painter->restore();
}

void TForm11::FindMenuPopup() { SetPopupItemsEnabled(FindMenu, {N1, N3}, FindList->selectionModel()->hasSelection()); }

// Adds the selected rows' hits in ascending order.
void TForm11::N1Click() { Search.AddFoundToIzbr(SelectedRows(), BackSearchOn); }

void TForm11::N3Click() { Search.AddFoundToProf(SelectedRows(), BackSearchOn); }

void TForm11::SetControlsEnabled(bool enabled) {
  GroupBox1->setEnabled(enabled);
  ScrollBox1->setEnabled(enabled);
}

// Appends to the list the hits added to the table since the last update.
void TForm11::HitsAdded() { model_->ShowAdded(); }

// The search tab's "Расширенный поиск" opens the window.
void TForm1::ShowExtendedSearch() { Form11->ShowModal(); }
