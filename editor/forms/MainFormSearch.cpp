// The search tab: its controls and its three list menus.

#include "forms/MainForm.h"
#include "forms/MainFormBuild.h"
#include "forms/QtAnsi.h"

using namespace mainform;

namespace {

// A group box of a fixed height while its pane has room for it, that gives
// way (down to what its contents need) in a smaller pane.
class TDesignedHeightGroupBox : public QGroupBox {
 public:
  TDesignedHeightGroupBox(const QString& caption, QWidget* parent, int height)
      : QGroupBox(caption, parent), height_(height) {
    // Qt's Maximum vertical policy lets a layout shrink the box below its hint but never grow it
    // above the hint, so the hint's height acts as a ceiling.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  }
  // Only the height is replaced. The width still comes from QGroupBox, so the layout sizes the
  // width as usual. With 211 passed in BuildSearchTab, the box stands 211 px tall whenever the
  // pane has that much room.
  QSize sizeHint() const override { return {QGroupBox::sizeHint().width(), height_}; }

 private:
  // Fixed at construction, and nothing here changes it later.
  int height_;
};

}  // namespace

// Builds the search tab as nested splitters. FindSplitter2 divides it vertically. The upper half
// is FindSplitter1, with the file list beside the masks. The lower half is FindSplitter3, with the
// section list and then FindSplitter4, which holds the key list and the value pane. ListBox1 to
// ListBox3 must exist before BuildSearchMenus attaches a menu to each of them.
void TForm1::BuildSearchTab() {
  FindSplitter2 = new TSplitter(TabSheet2, "FindSplitter2", Qt::Vertical, 150, 5);
  VBox(TabSheet2, 2)->addWidget(FindSplitter2);

  // Upper half: the files found and the masks.
  Panel1 = new QWidget(FindSplitter2);
  Panel1->setObjectName("Panel1");
  Panel1->setMinimumHeight(FindSplitter2->MinSize);
  FindSplitter1 = new TSplitter(Panel1, "FindSplitter1", Qt::Horizontal, 100, 3);
  VBox(Panel1)->addWidget(FindSplitter1);
  GroupBox10 = GroupBox(FindSplitter1, "GroupBox10", "Список файлов:");
  GroupBox10->setMinimumWidth(FindSplitter1->MinSize);
  ListBox1 = StyledList(GroupBox10, "ListBox1", RGBColor(0xC0, 0xDC, 0xC0), true);
  Fill(GroupBox10, ListBox1);
  GroupBox9 = GroupBox(FindSplitter1, "GroupBox9", "Маска поиска:");
  GroupBox9->setMinimumWidth(FindSplitter1->MinSize);
  Memo2 = Memo(GroupBox9, "Memo2", clWindow, false);
  Fill(GroupBox9, Memo2);
  // In all four splitters, pane 0 keeps its size on resize and pane 1 absorbs the change. The
  // setSizes values are only starting sizes.
  FindSplitter1->setStretchFactor(0, 0);
  FindSplitter1->setStretchFactor(1, 1);
  FindSplitter1->setSizes({425, 200});

  // Lower half: sections, keys and the value of the chosen key.
  FindPanel2 = new QWidget(FindSplitter2);
  FindPanel2->setObjectName("FindPanel2");
  FindPanel2->setMinimumHeight(FindSplitter2->MinSize);
  FindSplitter3 = new TSplitter(FindPanel2, "FindSplitter3", Qt::Horizontal, 170, 3);
  VBox(FindPanel2)->addWidget(FindSplitter3);
  GroupBox6 = GroupBox(FindSplitter3, "GroupBox6", "Секции:");
  GroupBox6->setMinimumWidth(FindSplitter3->MinSize);
  ListBox2 = StyledList(GroupBox6, "ListBox2", RGBColor(0, 0xFF, 0xFF), true);
  Fill(GroupBox6, ListBox2);
  // FindSplitter4 is created with FindSplitter3 as its parent, so it becomes FindSplitter3's
  // second pane, after GroupBox6. Its own panes are GroupBox7 and FindPanel3.
  FindSplitter4 = new TSplitter(FindSplitter3, "FindSplitter4", Qt::Horizontal, 170, 3);
  GroupBox7 = GroupBox(FindSplitter4, "GroupBox7", "Параметр:");
  GroupBox7->setMinimumWidth(FindSplitter3->MinSize);
  ListBox3 = StyledList(GroupBox7, "ListBox3", RGBColor(0, 0xFF, 0), true);
  Fill(GroupBox7, ListBox3);
  FindPanel3 = new QWidget(FindSplitter4);
  FindPanel3->setObjectName("FindPanel3");
  FindPanel3->setMinimumWidth(FindSplitter4->MinSize);
  auto* value = VBox(FindPanel3, 0, 2);
  // The value box stands at the pane's top at its designed height; the
  // room a taller window gives goes between it and the buttons.
  GroupBox12 = new TDesignedHeightGroupBox(Q("Значение"), FindPanel3, 211);
  GroupBox12->setObjectName("GroupBox12");
  // Memo3 is the only memo in this tab made with the extra final true argument to Memo.
  Memo3 = Memo(GroupBox12, "Memo3", RGBColor(0xFF, 0xFF, 0), true, true);
  Fill(GroupBox12, Memo3);
  value->addWidget(GroupBox12, 0);
  value->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  buttons->addStretch(1);
  // Icon 5 of ImageList1 is also the icon of N28 in PopupMenu4, which carries the same caption as
  // this button's tooltip.
  SpeedButton4 = SpeedButton(FindPanel3, "SpeedButton4", QSize(38, 30), ImageList1->Icon(5));
  SpeedButton4->setToolTip(Q("Открыть в редакторе"));
  SpeedButton2 = SpeedButton(FindPanel3, "SpeedButton2", QSize(38, 30), ImageList1->Icon(1));
  SpeedButton2->setToolTip(Q("Поиск"));
  buttons->addWidget(SpeedButton4);
  buttons->addWidget(SpeedButton2);
  value->addLayout(buttons);
  FindSplitter3->setStretchFactor(0, 0);
  FindSplitter3->setStretchFactor(1, 1);
  FindSplitter3->setSizes({177, 400});
  FindSplitter4->setStretchFactor(0, 0);
  FindSplitter4->setStretchFactor(1, 1);
  FindSplitter4->setSizes({176, 220});

  FindSplitter2->setStretchFactor(0, 0);
  FindSplitter2->setStretchFactor(1, 1);
  // The outer split is configured last, after both of its halves have been fully built.
  FindSplitter2->setSizes({153, 260});
}

void TForm1::BuildSearchMenus() {
  auto menu = [this](const char* name) {
    auto* m = new QMenu(this);
    m->setObjectName(name);
    return m;
  };
  PopupMenu4 = menu("PopupMenu4");
  N19 = AddItem(PopupMenu4, "N19", "Добавить файл в избранное", ImageList1, 0, QKeySequence(Qt::CTRL | Qt::Key_I));
  N18 = AddItem(PopupMenu4, "N18", "-");
  N17 = AddItem(PopupMenu4, "N17", "Добавить файл в профиль", ImageList1, 2, QKeySequence(Qt::CTRL | Qt::Key_P));
  N27 = AddItem(PopupMenu4, "N27", "-");
  N28 = AddItem(PopupMenu4, "N28", "Открыть в редакторе", ImageList1, 5, QKeySequence(Qt::CTRL | Qt::Key_O));
  // N28 becomes the default item of the file list's menu. It offers the same action as
  // SpeedButton4 on the tab.
  SetDefaultItem(PopupMenu4, N28);
  N79 = AddItem(PopupMenu4, "N79", "-");
  N78 = AddItem(PopupMenu4, "N78", "Расширенный поиск", ImageList1, 16, QKeySequence(Qt::CTRL | Qt::Key_F));
  N80 = AddItem(PopupMenu4, "N80", "-");
  BackUp5 = AddItem(PopupMenu4, "BackUp5", "BackUp", ImageList1, 15, QKeySequence(Qt::CTRL | Qt::Key_B));
  // The menu is attached only after all its items are added.
  AttachListMenu(ListBox1, PopupMenu4);

  PopupMenu5 = menu("PopupMenu5");
  N20 = AddItem(PopupMenu5, "N20", "Добавить секцию в избранное", ImageList1, 0, QKeySequence(Qt::CTRL | Qt::Key_I));
  N21 = AddItem(PopupMenu5, "N21", "-");
  N22 = AddItem(PopupMenu5, "N22", "Добавить секцию в профиль", ImageList1, 2, QKeySequence(Qt::CTRL | Qt::Key_P));
  AttachListMenu(ListBox2, PopupMenu5);

  PopupMenu6 = menu("PopupMenu6");
  N24 = AddItem(PopupMenu6, "N24", "Добавить параметр в избранное", ImageList1, 0, QKeySequence(Qt::CTRL | Qt::Key_I));
  N25 = AddItem(PopupMenu6, "N25", "-");
  N26 = AddItem(PopupMenu6, "N26", "Добавить параметр в профиль", ImageList1, 2, QKeySequence(Qt::CTRL | Qt::Key_P));
  AttachListMenu(ListBox3, PopupMenu6);
}
