/*
 * Keeps the styled lists' selection fonts and colours and draws their rows. The three arrays are
 * indexed by StyledListIndex - 1, while the row height and the control's own colour and font live
 * as dynamic properties on the widget itself. SetOwnerDraw installs a delegate that passes every
 * row to the caller's handler at ShownRowHeight, and for a combo box also an event filter that
 * paints the face. Row layout measures text through the measuring form's edit, so FontTextHeight
 * and everything built on it need that form; MeasuringForm makes one when the editor's form is
 * missing.
 */
#include "forms/look/ListStyle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QVariant>
#include <algorithm>

#include "forms/dialogs/dopForm.h"

// Each slot holds a default TFont until CreateSelFonts copies the edit's font into it.
std::array<TFont, kStyledListCount> SelFont;
std::array<TColor, kStyledListCount> SelColor = {0x800000, 0x800000, 0x800000, 0x800000,
                                                 0x800000, 0x800000, 0x800000, 0x800000};
std::array<TColor, kStyledListCount> Color2 = {0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0,
                                               0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0};

namespace {

// The dynamic property under which SetItemHeight keeps a row height; a widget without it reads as
// kDesignedItemHeight.
constexpr const char* kItemHeightProperty = "vclItemHeight";
constexpr int kDesignedItemHeight = 18;
// The window system's list boxes take rows of up to 255 pixels; a larger
// number (a hand-edited settings file) is kept but not shown larger.
constexpr int kTallestShownRow = 255;

// Clamps to 1..255: a stored 0 or negative height shows as 1 pixel and 300 shows as 255, while
// ItemHeight still returns the stored number.
int ShownRowHeight(const QWidget* list) { return std::clamp(ItemHeight(list), 1, kTallestShownRow); }

// How the style is to draw a drop-down list's face.
QStyleOptionComboBox ComboFaceOption(const QComboBox* combo) {
  // Only what the face depends on is set; callers fill in option.rect (SetItemHeight uses a probe
  // rectangle, the painter leaves it from initFrom).
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  option.subControls = QStyle::SC_All;
  return option;
}

// The measuring window of the running editor; before the windows exist (a
// list drawn by a test of its own) one of our own, made once.
TForm9* MeasuringForm() {
  // Form9 is checked on every call, so once it exists it is used; the own form is made at most
  // once, on the first call while Form9 is null, and is never deleted.
  if (Form9) return Form9;
  static TForm9* own = new TForm9();
  return own;
}

}  // namespace

void CreateSelFonts() {
  // The edit's font is read once and copied into all eight slots.
  const TFont edit = ControlFont(MeasuringForm()->Edit1);
  for (TFont& font : SelFont) {
    font = edit;
    font.Color = 0xFFFFFF;
  }
}

int StyledListIndex(const QWidget* control) {
  static const char* const names[kStyledListCount] = {"ComboBox2", "ListBox5", "ComboBox1", "listParamProf",
                                                      "ListBox1",  "ListBox2", "ListBox3",  "BackupList"};
  if (!control) return 0;
  const QString name = control->objectName();
  for (int i = 0; i < kStyledListCount; ++i)
    if (name == QLatin1String(names[i])) return i + 1;
  return 0;
}

int FontTextHeight(const TFont& font) {
  QLineEdit* edit = MeasuringForm()->Edit1;
  // Measuring changes the shared edit's font, so the edit keeps the last font measured here.
  SetControlFont(edit, font);
  return edit->height() - 3;
}

int ItemHeight(const QWidget* list) {
  const QVariant v = list->property(kItemHeightProperty);
  // A missing property gives 18; a property that is not a number converts to 0, which
  // ShownRowHeight shows as 1.
  return v.isValid() ? v.toInt() : kDesignedItemHeight;
}

void SetItemHeight(QWidget* list, int height) {
  list->setProperty(kItemHeightProperty, height);
  if (auto* combo = qobject_cast<QComboBox*>(list)) {
    // The edit field is one row high inside the frame.
    QStyleOptionComboBox option = ComboFaceOption(combo);
    // The 200x100 rectangle is only a probe: the difference between it and the edit field's height
    // is the frame. If the field came out 94 high, the frame would take 6, and a row height of 18
    // would fix the combo at 24.
    option.rect = QRect(0, 0, 200, 100);
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    combo->setFixedHeight(ShownRowHeight(combo) + option.rect.height() - field.height());
    // Lays the drop-down rows out again so the delegate's sizeHint is asked for the new height.
    combo->view()->doItemsLayout();
  } else if (auto* view = qobject_cast<QAbstractItemView*>(list)) {
    view->doItemsLayout();
  }
  RepaintStyledList(list);
}

void RepaintStyledList(QWidget* list) {
  if (auto* combo = qobject_cast<QComboBox*>(list)) {
    // For a combo box both the drop-down viewport and, through the update below, the face are
    // redrawn.
    combo->view()->viewport()->update();
  } else if (auto* view = qobject_cast<QAbstractItemView*>(list)) {
    view->viewport()->update();
  }
  list->update();
}

// Centres the text and adds 3. For example, a row of 18 with text 13 high gives 5/2 = 2, plus 3,
// so 5; text 24 high gives -6/2 = -3, plus 3, so 0.
int RowTextTop(int itemHeight, int textHeight) { return (itemHeight - textHeight) / 2 + 3; }

// Rows up to 18 pixels put the picture at 1; taller rows centre a 16-pixel space, so a row of 24
// gives 4 + 1 = 5.
int RowPictureTop(int itemHeight) { return itemHeight <= 18 ? 1 : (itemHeight - 16) / 2 + 1; }

TStyledRowPlaces StyledRowPlaces(const TStyledRow& row) {
  const int left = row.Rect.left();
  const int top = row.Rect.top();
  // FontTextHeight measures through the edit again for every row placed.
  const int textTop = top + RowTextTop(row.ItemHeight, FontTextHeight(row.Font));
  const int pictureTop = top + RowPictureTop(row.ItemHeight);
  TStyledRowPlaces places;
  // With a state picture, the row's TextLeft is ignored: the list picture goes to 18 and the text
  // to 36, whatever PictureLeft is.
  if (row.HasStatePicture) {
    places.StatePicture = QPoint(left + row.PictureLeft, pictureTop);
    places.Picture = QPoint(left + 18, pictureTop);
    places.Text = QPoint(left + 36, textTop);
  } else {
    places.Picture = QPoint(left + row.PictureLeft, pictureTop);
    places.Text = QPoint(left + row.TextLeft, textTop);
  }
  return places;
}

void DrawStyledRow(QPainter& canvas, const TStyledRow& row) {
  const TStyledRowPlaces places = StyledRowPlaces(row);
  canvas.save();
  // A font taller than the row would otherwise spill into its neighbours,
  // which are not drawn again.
  canvas.setClipRect(row.Rect, Qt::IntersectClip);
  // The whole rectangle is filled first, so nothing of an earlier drawing of the row shows
  // through.
  canvas.fillRect(row.Rect, VclColor(row.Background));
  const QFont font = ToQFont(row.Font);
  canvas.setFont(font);
  canvas.setPen(VclColor(row.Font.Color));
  // drawText takes a baseline, so the ascent is added to the top of the text cell.
  canvas.drawText(places.Text.x(), places.Text.y() + QFontMetrics(font).ascent(), row.Text);
  // A null pixmap is skipped, leaving only the background in its place.
  if (row.HasStatePicture && !row.StatePicture.isNull()) canvas.drawPixmap(places.StatePicture, row.StatePicture);
  if (!row.Picture.isNull()) canvas.drawPixmap(places.Picture, row.Picture);
  canvas.restore();
}

void DrawFocusFrame(QPainter& canvas, const QRect& rect) {
  // An empty or inverted rectangle draws nothing.
  if (rect.width() <= 0 || rect.height() <= 0) return;
  // Every other pixel inverted, as the window system's focus frame is, so
  // that it shows on any background.
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, false);
  // XOR with white inverts each pixel drawn, so drawing the same frame twice restores what was
  // there; a pen width of 0 is one pixel.
  canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  canvas.setPen(QPen(Qt::white, 0));
  const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
  auto dot = [&](int x, int y) {
    // Parity is counted from the top left corner, so (l, t) always gets a dot. For example, a
    // frame 3 wide and 2 high at (0, 0) dots (0,0) and (2,0) on top, and (1,1) on the bottom.
    if (((x - l) + (y - t)) % 2 == 0) canvas.drawPoint(x, y);
  };
  for (int x = l; x <= r; ++x) {
    dot(x, t);
    // In a one-pixel-high rectangle the bottom edge is the top edge; drawing it twice would XOR
    // its dots away again.
    if (b != t) dot(x, b);
  }
  // The side loops skip the corner rows, which the top and bottom loops have already drawn, for
  // the same reason.
  for (int y = t + 1; y < b; ++y) {
    dot(l, y);
    if (r != l) dot(r, y);
  }
  canvas.restore();
}

QString ListRowText(const QWidget* control, int index) {
  if (auto* list = qobject_cast<const QListWidget*>(control)) {
    const QListWidgetItem* item = list->item(index);
    // An index outside the list gives a null item and so an empty string.
    return item ? item->text() : QString();
  }
  if (auto* combo = qobject_cast<const QComboBox*>(control))
    return index >= 0 && index < combo->count() ? combo->itemText(index) : QString();
  return {};
}

namespace {

// Hands every row of a view to the list's drawing handler, at the list's
// row height.
class TOwnerDrawDelegate : public QStyledItemDelegate {
 public:
  TOwnerDrawDelegate(QWidget* control, TDrawItemEvent draw)
      : QStyledItemDelegate(control), control_(control), draw_(std::move(draw)) {}

  // The handler paints the whole row; the painter is saved and restored around it so that the
  // focus frame is drawn with the painter's own state, not whatever the handler left.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TOwnerDrawState state = 0;
    if (option.state & QStyle::State_Selected) state |= odSelected;
    const bool focused = (option.state & QStyle::State_HasFocus) != 0;
    if (focused) state |= odFocused;
    painter->save();
    draw_(control_, *painter, index.row(), option.rect, state);
    painter->restore();
    if (focused) DrawFocusFrame(*painter, option.rect);
  }

  // The width is left to the view; the height is read on every call, so a new row height applies
  // as soon as the rows are laid out again.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(0, ShownRowHeight(control_));
  }

 private:
  QWidget* control_;
  TDrawItemEvent draw_;
};

// Draws a drop-down list's face: the frame and the arrow as the style has
// them, the edit field through the list's drawing handler.
class TComboFacePainter : public QObject {
 public:
  TComboFacePainter(QComboBox* combo, TDrawItemEvent draw) : QObject(combo), combo_(combo), draw_(std::move(draw)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only paint events of the combo itself are taken; returning true here means the combo's own
    // painting never runs.
    if (watched != combo_ || event->type() != QEvent::Paint) return false;
    QStylePainter painter(combo_);
    QStyleOptionComboBox option = ComboFaceOption(combo_);
    // State_On while the drop-down is open lets the style draw the open state.
    if (combo_->view()->isVisible()) option.state |= QStyle::State_On;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        combo_->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo_);
    const bool focused = combo_->hasFocus();
    const int index = combo_->currentIndex();
    if (index >= 0) {
      painter.save();
      // The edit field always carries odComboBoxEdit; it is marked selected and focused together,
      // only while the combo has the focus.
      draw_(combo_, painter, index, field, odComboBoxEdit | (focused ? odSelected | odFocused : 0u));
      painter.restore();
    } else {
      // With no current row (-1) the handler is not called and the field shows the control's own
      // colour.
      painter.fillRect(field, VclColor(ControlColor(combo_)));
    }
    if (focused) DrawFocusFrame(painter, field);
    return true;
  }

 private:
  QComboBox* combo_;
  TDrawItemEvent draw_;
};

}  // namespace

void SetOwnerDraw(QListWidget* list, TDrawItemEvent draw) {
  // The delegate is parented to the list, which then owns it; uniform sizes let the view take one
  // row's size for all rows.
  list->setItemDelegate(new TOwnerDrawDelegate(list, std::move(draw)));
  list->setUniformItemSizes(true);
  // Setting the current height again lays the rows out with the new delegate's sizeHint.
  SetItemHeight(list, ItemHeight(list));
}

void SetOwnerDraw(QComboBox* combo, TDrawItemEvent draw) {
  // The handler is copied into the delegate and moved into the face painter, so both draw through
  // the same function; the painter is parented to the combo.
  combo->setItemDelegate(new TOwnerDrawDelegate(combo, draw));
  combo->installEventFilter(new TComboFacePainter(combo, std::move(draw)));
  SetItemHeight(combo, ItemHeight(combo));
}
