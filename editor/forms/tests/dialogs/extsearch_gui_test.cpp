/*
 * Tests for the extended-search window, run through the real main window. Each test writes .ltx
 * files into a temporary gamedata folder, lists them in FindFiles, opens the window with InWindow
 * and makes its checks inside that modal loop. Any modal the code under test opens (the window
 * itself, message boxes, Form2) needs a WhenModalOpens hook set up before the call that opens it,
 * and that hook closes it so the blocking call can return. Form11 is one object that outlives each
 * test and keeps its hits and settings, so SetUp resets them and some tests restore sizes they
 * changed.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/Dlg.h"
#include "forms/dialogs/Process.h"
#include "forms/dialogs/wSearch.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// The real window over a gamedata folder of its own.
class ExtSearchGui : public GuiFolderTest {
 protected:
  void SetUp() override {
    MakeFolder("tq_extsearch_gui_");
    // Exactly one pump per key, so that a Cancel lands where the test says.
    Form11->Search.PumpPacing = std::chrono::microseconds(0);
    // The hit list and its model are emptied so no rows from an earlier test reach this one.
    Form11->Search.Found.Clear();
    Form11->FoundModel()->Refill();
    // File-ascending is the starting sort that the header test checks first, with the mark on the
    // "Файлы" section.
    Form11->Search.SortColumn = scFile;
    Form11->Search.SortAscending = true;
    Form11->UpdateSortMarks();
    // These states are the defaults that the layout test expects to find when the window opens.
    Form11->cbInFinder->setChecked(false);
    Form11->cbCleare->setChecked(true);
    Form11->cbParam->setChecked(true);
    Form11->cbValue->setChecked(false);
    Form11->rbVhodit->setChecked(true);
    Form11->edSearch->clear();
    FindFiles.Clear();
    BackSearchOn = true;
  }
  void TearDown() override {
    // A test that fails while the progress window is up would leave it showing over the next test.
    if (Ui().ProgressShowing()) Ui().ProgressClose();
    if (Form11->isVisible()) Form11->done(2);
    DropFolder();
  }

  // Paths are relative to gamedata in the test folder; the matching FindFiles entries use the bare
  // name, as in "a.ltx".
  void Game(const std::string& rel, const std::string& text) { Write("gamedata/" + rel, text); }

  // Opens the window modally, as the search tab does, and runs `body` in it;
  // the window is closed afterwards.
  static void InWindow(const std::function<void()>& body) {
    bool ran = false;
    // The hook is registered first because ShowExtendedSearch blocks in the modal loop; the body
    // runs inside that loop, and done(2) ends it so the call returns. If the hook never fires, ran
    // stays false and the check below fails.
    WhenModalOpens([&](QWidget* modal) {
      EXPECT_EQ(modal, Form11);
      body();
      ran = true;
      Form11->done(2);
    });
    Form1->ShowExtendedSearch();
    EXPECT_TRUE(ran);
  }

  // Searches as the user does: the text typed, "Найти" clicked.
  static void Find(const char* text) {
    Form11->edSearch->setText(Q(text));
    // The click runs the search before it returns, so any message box the search raises needs a
    // hook registered beforehand or the test would hang.
    Form11->BitBtn1->click();
  }

  // Closes the next message box and hands its text over.
  static void ReadMessage(QString& text) {
    // The hook writes through a reference, so the caller's QString must stay alive until the box
    // opens; callers declare it in the enclosing body. If the modal is not a message box, the
    // assertion returns from the hook and text is left unchanged.
    WhenModalOpens([&text](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      text = box->text();
      box->accept();
    });
  }

  static QStringList RowKeys() {
    QStringList keys;
    // Keys are taken in the current order of Found, which is the sorted display order, so sorting
    // can be checked by comparing lists.
    for (int r = 0; r < Form11->Search.Found.Count(); ++r) keys << ToQ(AnsiString(Form11->Search.Found.Param(r)));
    return keys;
  }
};

// A user interface that notes the window's state at every message pump.
class PumpWatchingUi : public FormsUi {
 public:
  std::vector<bool> settingsEnabled, hitsEnabled;
  // One entry is recorded per pump, before the pump runs, so the vector lengths count the pumps
  // and show the controls' state at each one.
  void ProcessMessages() override {
    settingsEnabled.push_back(Form11->GroupBox1->isEnabled());
    hitsEnabled.push_back(Form11->ScrollBox1->isEnabled());
    // The base pump still runs so the dialogs keep handling their events.
    FormsUi::ProcessMessages();
  }
};

}  // namespace

TEST_F(ExtSearchGui, LayoutAsDesignedAndResizing) {
  InWindow([] {
    EXPECT_EQ(Form11->windowTitle(), Q("Расширенный поиск"));
    // The window is set to its design size so the geometry checks below compare against the design
    // values once PumpEvents has applied the layout.
    Form11->resize(565, 456);
    PumpEvents();
    EXPECT_EQ(Form11->GroupBox1->geometry(), QRect(8, 0, 547, 105));
    EXPECT_EQ(Form11->GroupBox1->title(), Q("Настройка"));
    EXPECT_EQ(Form11->edSearch->geometry(), QRect(16, 32, 241, 21));
    EXPECT_EQ(Form11->edSearch->EditLabel->text(), Q("Что ищем:"));
    EXPECT_EQ(Form11->GroupBox2->geometry(), QRect(16, 56, 241, 41));
    EXPECT_EQ(Form11->GroupBox2->title(), Q("Где ищем:"));
    EXPECT_EQ(Form11->GroupBox3->geometry(), QRect(264, 24, 137, 73));
    EXPECT_EQ(Form11->GroupBox3->title(), Q("Указанная строка"));
    EXPECT_EQ(Form11->cbInFinder->pos(), QPoint(408, 32));
    EXPECT_EQ(Form11->cbCleare->pos(), QPoint(408, 48));
    EXPECT_EQ(Form11->BitBtn1->geometry(), QRect(408, 72, 129, 25));
    EXPECT_EQ(Form11->BitBtn1->text(), Q("Найти"));
    EXPECT_EQ(Form11->ScrollBox1->geometry(), QRect(8, 112, 545, 329));
    EXPECT_EQ(Form11->ScrollBox1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const QStringList texts = {Q("Параметры"), Q("Значения"),           Q("Входит"),
                               Q("Не входит"), Q("Искать в найденном"), Q("Очищать результаты")};
    EXPECT_EQ((QStringList{Form11->cbParam->text(), Form11->cbValue->text(), Form11->rbVhodit->text(),
                           Form11->rbNeVhodit->text(), Form11->cbInFinder->text(), Form11->cbCleare->text()}),
              texts);
    EXPECT_TRUE(Form11->cbParam->isChecked());
    EXPECT_FALSE(Form11->cbValue->isChecked());
    EXPECT_TRUE(Form11->rbVhodit->isChecked());
    EXPECT_TRUE(Form11->cbCleare->isChecked());

    // Header sections and their minimums; the list as wide as they are.
    QHeaderView* header = Form11->HeaderControl1;
    // The defaults add up to 18+200+100+100+100 = 518, the width that FindList is expected to have
    // below.
    const int widths[5] = {18, 200, 100, 100, 100};
    const char* captions[5] = {"", "Файлы", "Секции", "Параметры", "Значения"};
    for (int s = 0; s < 5; ++s) {
      EXPECT_EQ(header->sectionSize(s), widths[s]) << s;
      EXPECT_EQ(header->model()->headerData(s, Qt::Horizontal).toString(), Q(captions[s])) << s;
    }
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);
    ASSERT_EQ(Form11->ImageList1->Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Form11->ImageList1->Pixmap(i).toImage().isNull()) << i;
    EXPECT_FALSE(Form11->N1->icon().isNull());
    EXPECT_EQ(header->height(), 20);
    // The list sits under the 20-pixel header and fills the viewport height that is left below it.
    EXPECT_EQ(Form11->FindList->geometry(), QRect(0, 20, 518, Form11->ScrollBox1->viewport()->height() - 20));
    // Sizes under a section's minimum are raised to it: 30 becomes 50 and 60 becomes 100.
    header->resizeSection(1, 30);
    header->resizeSection(2, 60);
    EXPECT_EQ(header->sectionSize(1), 50);
    EXPECT_EQ(header->sectionSize(2), 100);
    header->resizeSection(4, 700);
    PumpEvents();
    // 18+50+100+100+700 = 968 is wider than the viewport, so the horizontal scroll bar has to
    // appear.
    EXPECT_EQ(Form11->FindList->width(), 18 + 50 + 100 + 100 + 700);
    EXPECT_TRUE(Form11->ScrollBox1->horizontalScrollBar()->isVisible());
    EXPECT_EQ(Form11->FindList->height(), Form11->ScrollBox1->viewport()->height() - 20);
    // The default widths are restored because later tests rely on the 100-pixel value column.
    header->resizeSection(1, 200);
    header->resizeSection(4, 100);

    // Right-anchored controls follow the right edge, the hits take the rest.
    Form11->resize(800, 600);
    PumpEvents();
    EXPECT_EQ(Form11->GroupBox1->geometry(), QRect(8, 0, 782, 105));
    EXPECT_EQ(Form11->BitBtn1->pos(), QPoint(643, 72));
    EXPECT_EQ(Form11->GroupBox3->pos(), QPoint(499, 24));
    EXPECT_EQ(Form11->ScrollBox1->geometry(), QRect(8, 112, 780, 473));
    EXPECT_EQ(Form11->edSearch->geometry(), QRect(16, 32, 241, 21));
    // The minimum size stops a request for 100 by 100, so the frame stays at least 560 by 300.
    Form11->resize(100, 100);
    PumpEvents();
    EXPECT_GE(Form11->frameGeometry().width(), 560);
    EXPECT_GE(Form11->frameGeometry().height(), 300);

    // "Очищать результаты" only while "Искать в найденном" is off.
    Form11->cbInFinder->click();
    EXPECT_FALSE(Form11->cbCleare->isEnabled());
    Form11->cbInFinder->click();
    EXPECT_TRUE(Form11->cbCleare->isEnabled());

    EXPECT_EQ(Form11->N1->text(), Q("Добавить в Избранное"));
    EXPECT_EQ(Form11->N1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_TRUE(Form11->N2->isSeparator());
    EXPECT_EQ(Form11->N3->text(), Q("Добавить в Профиль"));
    EXPECT_EQ(Form11->N3->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    // The design size is restored for the tests that come after this one.
    Form11->resize(565, 456);
  });
}

TEST_F(ExtSearchGui, AnEmptyTextAndNoHitsGiveTheirMessages) {
  Game("a.ltx", "[s]\r\nammo=1\r\n");
  FindFiles.Add("a.ltx");
  InWindow([&] {
    QString first, second;
    // The second box is awaited from inside the first one's handling.
    WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      first = box->text();
      ReadMessage(second);
      box->accept();
    });
    // An empty text is not simply refused: after its own message, the search still runs and
    // reports no hits.
    Find("");
    EXPECT_EQ(first, Q("Введите строку для поиска!"));
    EXPECT_EQ(second, Q("По вашему запросу ни чего не найдено!"));
    EXPECT_EQ(Form11->FindList->model()->rowCount(), 0);

    QString none;
    ReadMessage(none);
    Find("zzz");
    EXPECT_EQ(none, Q("По вашему запросу ни чего не найдено!"));
    EXPECT_EQ(Form11->FindList->model()->rowCount(), 0);
  });
}

TEST_F(ExtSearchGui, EightRowsAlternateTheirColoursAndALongValueEndsInDots) {
  std::string text = "[s]\r\n";
  // Eight keys, each with a 3000-character value, far wider than the value column.
  for (int k = 0; k < 8; ++k) text += "key" + std::to_string(k) + "=" + std::string(3000, 'W') + "\r\n";
  Game("a.ltx", text);
  FindFiles.Add("a.ltx");
  InWindow([&] {
    Find("key");
    ASSERT_EQ(Form11->FindList->model()->rowCount(), 8);
    PumpEvents(20);
    const QImage image = Form11->FindList->viewport()->grab().toImage();
    const QColor even(0xC1, 0xDD, 0xD0);  // $D0DDC1
    // Rows are 18 pixels high; x=8 falls in the fixed first column and y=r*18+9 is the middle of
    // row r, so rows 0, 2, 4 and 6 should show the even colour and the odd rows white.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(image.pixelColor(8, r * 18 + 9), r % 2 ? QColor(Qt::white) : even) << r;
    // The grab is saved to the build directory so the rows can be looked at when this check fails.
    EXPECT_TRUE(image.save(QStringLiteral(QUELMOR_BINARY_DIR "/extsearch_rows.png")));

    // A selected row keeps the selection colours.
    Form11->FindList->selectionModel()->select(Form11->FindList->model()->index(2, 0), QItemSelectionModel::Select);
    PumpEvents(20);
    const QImage selected = Form11->FindList->viewport()->grab().toImage();
    EXPECT_EQ(selected.pixelColor(8, 2 * 18 + 9), Form11->FindList->palette().color(QPalette::Highlight));
  });

  // The value column of 100 pixels: the value shortened to fit into 96.
  const QFontMetrics metrics(Form11->FindList->font());
  QString value(3000, QLatin1Char('W'));
  // FitText shortens the string in place so that its width is at most the given number of pixels.
  Form11->FitText(value, 96);
  EXPECT_TRUE(value.endsWith(QStringLiteral("...")));
  EXPECT_LE(metrics.horizontalAdvance(value), 96);
  // The kept part plus one more W, with the dots, is wider than 96, so the cut keeps as many
  // characters as fit.
  EXPECT_GT(metrics.horizontalAdvance(QString(value.size() - 2, QLatin1Char('W')) + QStringLiteral("...")), 96);

  // The same texts as taking one character at a time off the end.
  const auto oneByOne = [&](QString t, int width) {
    // Reference version: text that fits comes back unchanged; otherwise "..." is added and the
    // character just before it is removed until the text fits or only the dots remain. So "W" at
    // width 0 becomes "...", which is still wider than 0, and an empty string comes back empty.
    if (metrics.horizontalAdvance(t) <= width) return t;
    t += QStringLiteral("...");
    while (metrics.horizontalAdvance(t) > width && t.size() > 3) t.remove(t.size() - 4, 1);
    return t;
  };
  const QString samples[] = {Q("короткий"), Q("Параметр с длинным именем ammo_count_max"),
                             QString(40, QLatin1Char('i')), Q("W"), QString()};
  for (const QString& sample : samples) {
    for (int width : {0, 5, 14, 30, 96, 300}) {
      QString fitted = sample;
      Form11->FitText(fitted, width);
      EXPECT_EQ(fitted, oneByOne(sample, width)) << sample.toStdString() << " " << width;
    }
  }
}

namespace {

// Whether a pixel shows something drawn on `background`.
bool Inked(const QImage& image, int x, int y, QColor background) {
  // The sum of the R, G and B differences from the background must be over 60, so faint
  // antialiasing at the edges does not count as drawing.
  const QColor c = image.pixelColor(x, y);
  return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
             std::abs(c.blue() - background.blue()) >
         60;
}

}  // namespace

// With more hits than the list shows, its vertical scroll bar takes the right
// end of the last column: a shortened value is fitted to what stays in
// sight, so its "..." is not hidden under the bar.
TEST_F(ExtSearchGui, AShortenedValueKeepsItsDotsBesideTheVerticalScrollBar) {
  std::string text = "[s]\r\n";
  // Sixty rows are more than the 565 by 456 window shows, so the vertical scroll bar has to
  // appear.
  for (int k = 0; k < 60; ++k) text += "key" + std::to_string(k) + "=" + std::string(200, 'W') + "\r\n";
  Game("a.ltx", text);
  FindFiles.Add("a.ltx");
  InWindow([&] {
    Form11->resize(565, 456);
    Find("key");
    ASSERT_EQ(Form11->FindList->model()->rowCount(), 60);
    QWidget* viewport = Form11->FindList->viewport();
    ASSERT_TRUE(WaitUntil([] { return Form11->FindList->verticalScrollBar()->isVisible(); }));
    // FindList is as wide as its sections together, so a viewport narrower than that means the bar
    // covers the end of the last column.
    const int sections = Form11->FindList->width();
    ASSERT_LT(viewport->width(), sections) << "the bar takes part of the last column";
    // Row 2: an even one ($D0DDC1), and not the current row with its focus frame.
    const QColor even(0xC1, 0xDD, 0xD0);
    // The rows are laid out later than they are added.
    QImage image;
    // Row 2 is only checked once it has been painted in the even colour; until then the grab may
    // show an empty list.
    ASSERT_TRUE(WaitUntil([&] {
      image = viewport->grab().toImage();
      return image.pixelColor(8, 2 * 18 + 9) == even;
    }));
    int inkRight = -1;
    // Scans the band of row 2 without its top and bottom pixel rows and keeps the rightmost x that
    // has any ink.
    for (int x = 0; x < image.width(); ++x)
      for (int y = 2 * 18 + 1; y < 3 * 18 - 1; ++y)
        if (Inked(image, x, y, even)) inkRight = x;
    // The text ends 4 pixels before the visible edge, its dots close to it.
    EXPECT_LT(inkRight, viewport->width() - 4);
    // The lower bound checks that the dots sit within 14 pixels of that limit, so the value was
    // not cut shorter than it needs to be.
    EXPECT_GT(inkRight, viewport->width() - 4 - 14);
  });
}

// The settings frame's top line runs through the middle of its title, as the
// layout was drawn for, so the search text's label below it stays clear of
// the line.
TEST_F(ExtSearchGui, TheSearchTextsLabelStandsClearBelowTheFramesTopLine) {
  InWindow([&] {
    QGroupBox* box = Form11->GroupBox1;
    QLabel* label = Form11->edSearch->EditLabel;
    // The label's bottom plus 1 is the first row below it; a gap of 3 then reaches 32, the top of
    // edSearch.
    EXPECT_EQ(label->geometry().bottom() + 1 + 3, 32) << "three pixels above the edit";
    const QImage image = box->grab().toImage();
    // Between the label and the box on its right nothing is drawn but the
    // frame's top line.
    const int from = label->geometry().right() + 10, to = Form11->GroupBox3->x() - 10;
    ASSERT_LT(from + 20, to);
    // The colour at y=28 in that strip is taken as the frame's background.
    const QColor background = image.pixelColor(from, 28);
    std::vector<int> lines;
    for (int y = 0; y < Form11->edSearch->y(); ++y) {
      int inked = 0;
      for (int x = from; x < to; ++x) inked += Inked(image, x, y, background);
      // A row counts as a line when more than 80% of the strip's pixels in it are inked.
      if (inked > (to - from) * 8 / 10) lines.push_back(y);
    }
    ASSERT_FALSE(lines.empty()) << "no frame line found";
    // The last such row must lie above the label's top, so the line does not run through the
    // label.
    EXPECT_LT(lines.back(), label->geometry().top());
    EXPECT_TRUE(image.save(QStringLiteral(QUELMOR_BINARY_DIR "/extsearch_settings.png")));
  });
}

TEST_F(ExtSearchGui, HeaderClicksSortMarkAndKeepTheSelectedPositions) {
  // The sections b, a and c hold the values z, y and x, so sorting by section and sorting by value
  // give different orders.
  Game("a.ltx", "[b]\r\nk2=z\r\n[a]\r\nk1=y\r\n[c]\r\nk3=x\r\n");
  FindFiles.Add("a.ltx");
  InWindow([&] {
    Find("k");
    EXPECT_EQ(RowKeys(), (QStringList{"k2", "k1", "k3"}));  // by file: the order found
    QHeaderView* header = Form11->HeaderControl1;
    const auto marks = [header] {
      QStringList m;
      for (int s = 0; s < 5; ++s)
        m << (header->model()->headerData(s, Qt::Horizontal, Qt::DecorationRole).isNull() ? "-" : "x");
      return m;
    };
    EXPECT_EQ(marks(), (QStringList{"-", "x", "-", "-", "-"}));
    // Row 0 is selected so the check below can show that the selection stays at its position
    // through the sorts.
    Form11->FindList->selectionModel()->select(Form11->FindList->model()->index(0, 0), QItemSelectionModel::Select);

    const auto clickSection = [header](int s) {
      // The click goes through the window system so that the header's own press and release
      // handling runs.
      ClickThroughWindowSystem(header, QPoint(header->sectionViewportPosition(s) + 10, 10));
      PumpEvents();
    };
    clickSection(2);  // "Секции": ascending
    EXPECT_EQ(Form11->Search.SortColumn, scSection);
    EXPECT_TRUE(Form11->Search.SortAscending);
    // Sections ascending a, b, c give k1, k2, k3; clicking the same section again only reverses
    // the direction.
    EXPECT_EQ(RowKeys(), (QStringList{"k1", "k2", "k3"}));
    EXPECT_EQ(marks(), (QStringList{"-", "-", "x", "-", "-"}));
    clickSection(2);  // again: descending
    EXPECT_FALSE(Form11->Search.SortAscending);
    EXPECT_EQ(RowKeys(), (QStringList{"k3", "k2", "k1"}));
    // A new column keeps the current direction: values descending z, y, x give k2, k1, k3.
    clickSection(4);  // "Значения": by value, still descending
    EXPECT_EQ(Form11->Search.SortColumn, scValue);
    EXPECT_EQ(RowKeys(), (QStringList{"k2", "k1", "k3"}));
    EXPECT_EQ(marks(), (QStringList{"-", "-", "-", "-", "x"}));
    EXPECT_EQ(Form11->SelectedRows(), (std::vector<int>{0}));
    // Section 0 is the blank fixed 18-pixel section.
    clickSection(0);  // the blank section sorts nothing
    EXPECT_EQ(Form11->Search.SortColumn, scValue);

    // A new search drops the selection, a narrowing keeps its positions.
    Form11->FindList->selectionModel()->select(Form11->FindList->model()->index(1, 0), QItemSelectionModel::Select);
    Form11->cbInFinder->setChecked(true);
    Find("k");
    // With "Искать в найденном" on, the search runs within the hits; all three still match, so
    // rows 0 and 1 stay selected.
    EXPECT_EQ(Form11->SelectedRows(), (std::vector<int>{0, 1}));
    Form11->cbInFinder->setChecked(false);
    Find("k");
    EXPECT_TRUE(Form11->SelectedRows().empty());
  });
}

TEST_F(ExtSearchGui, MenuAndCtrlIFollowTheSelection) {
  Game("a.ltx", "[s]\r\nk1=1\r\nk2=2\r\n");
  FindFiles.Add("a.ltx");
  InWindow([&] {
    Find("k");
    ASSERT_TRUE(ActivateWindow(Form11));
    Form11->FindList->setFocus();
    // The enabled state of the menu items is read right after FindMenuPopup, with nothing selected
    // yet.
    Form11->FindMenuPopup();
    EXPECT_FALSE(Form11->N1->isEnabled());
    EXPECT_FALSE(Form11->N3->isEnabled());
    // A disabled item's shortcut does nothing: no dialog opens.
    PressKeyThroughWindowSystem(Form11->FindList, Qt::Key_I, Qt::ControlModifier);
    PumpEvents(50);
    EXPECT_FALSE(Form2->isVisible());

    Form11->FindList->selectionModel()->select(Form11->FindList->model()->index(1, 0), QItemSelectionModel::Select);
    Form11->FindMenuPopup();
    EXPECT_TRUE(Form11->N1->isEnabled());
    EXPECT_TRUE(Form11->N3->isEnabled());
    auto caption = std::make_shared<QString>();
    // The hook holds its own copy of the shared pointer, so the caption string lives as long as
    // the hook does, even if the hook runs after this body has returned.
    WhenModalOpens(
        [caption](QWidget* modal) {
          *caption = modal->windowTitle();
          EXPECT_EQ(modal, Form2);
          Form2->done(2);
        },
        3000);
    PressKeyThroughWindowSystem(Form11->FindList, Qt::Key_I, Qt::ControlModifier);
    // Outlasts the wait for the dialog, should none open.
    WaitUntil([caption] { return !caption->isEmpty(); }, 3500);
    EXPECT_EQ(*caption, Q("Добавление..."));
  });
  // Form2 was closed with done(2), so nothing was added and Pages stays empty.
  EXPECT_TRUE(fs::is_empty(folder_ / "Pages"));
}

TEST_F(ExtSearchGui, ARightClickOpensTheMenuAndNoButtonButTheLeftSelects) {
  Game("a.ltx", "[s]\r\nk1=1\r\nk2=2\r\nk3=3\r\n");
  FindFiles.Add("a.ltx");
  InWindow([&] {
    Find("k");
    ASSERT_EQ(Form11->FindList->model()->rowCount(), 3);
    PumpEvents(10);
    const auto rightClickRow = [](int row) {
      const QRect rect = Form11->FindList->visualRect(Form11->FindList->model()->index(row, 0));
      // The click is sent to the window, at the row's centre mapped from the viewport into Form11,
      // so it goes through the same event delivery as a real click.
      QTest::mouseClick(Form11->windowHandle(), Qt::RightButton, Qt::NoModifier,
                        Form11->FindList->viewport()->mapTo(Form11, rect.center()));
      PumpEvents(10);
      const bool shown = Form11->FindMenu->isVisible();
      // The menu is hidden again so the next click reaches the list and not the open menu.
      Form11->FindMenu->hide();
      PumpEvents();
      return shown;
    };
    // Nothing selected: the menu opens with its commands off.
    EXPECT_TRUE(rightClickRow(1));
    EXPECT_TRUE(Form11->SelectedRows().empty());
    EXPECT_FALSE(Form11->N1->isEnabled());
    EXPECT_FALSE(Form11->N3->isEnabled());
    // Rows 0 and 2 selected, a right click on row 1: the same rows stay.
    QItemSelectionModel* selection = Form11->FindList->selectionModel();
    selection->select(Form11->FindList->model()->index(0, 0), QItemSelectionModel::Select);
    selection->select(Form11->FindList->model()->index(2, 0), QItemSelectionModel::Select);
    EXPECT_TRUE(rightClickRow(1));
    // The right click opens the menu without changing the selection, so rows 0 and 2 stay
    // selected.
    EXPECT_EQ(Form11->SelectedRows(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(Form11->N1->isEnabled());
    // A middle click does nothing either.
    const QRect middle = Form11->FindList->visualRect(Form11->FindList->model()->index(1, 0));
    QTest::mouseClick(Form11->windowHandle(), Qt::MiddleButton, Qt::NoModifier,
                      Form11->FindList->viewport()->mapTo(Form11, middle.center()));
    PumpEvents(10);
    EXPECT_EQ(Form11->SelectedRows(), (std::vector<int>{0, 2}));
  });
}

TEST_F(ExtSearchGui, EscClosesNothingForTheWindowHasNoCancelButton) {
  InWindow([&] {
    ASSERT_TRUE(ActivateWindow(Form11));
    Form11->edSearch->setFocus();
    // A QDialog normally closes on Escape; this window has to stay open.
    PressKeyThroughWindowSystem(Form11->edSearch, Qt::Key_Escape);
    PumpEvents(10);
    EXPECT_TRUE(Form11->isVisible());
  });
}

TEST_F(ExtSearchGui, CancelInTheProgressWindowOverTheModalWindowStopsTheSearch) {
  std::string text;
  // 40 sections of 20 keys in each of 3 files: a search that runs to the end finds 3*40*20 = 2400
  // hits.
  for (int s = 0; s < 40; ++s) {
    text += "[s" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 20; ++k) text += "k" + std::to_string(k) + "=v\r\n";
  }
  for (int f = 0; f < 3; ++f) {
    Game("f" + std::to_string(f) + ".ltx", text);
    FindFiles.Add("f" + std::to_string(f) + ".ltx");
  }
  InWindow([&] {
    bool clicked = false, blockedWhileUp = false, closedMidSearch = false;
    // clickCancel schedules itself again on a zero timer until Form7 is showing; those timers fire
    // during the search's message pumps.
    std::function<void()> clickCancel = [&] {
      if (!Form7->isVisible()) {
        QTimer::singleShot(0, clickCancel);
        return;
      }
      // The search window takes no input while the progress window is up.
      PressKeyThroughWindowSystem(Form11->edSearch, Qt::Key_Escape);
      // The Escape sent to the search window while the search runs must not close it.
      closedMidSearch = !Form11->isVisible();
      blockedWhileUp = !Form11->GroupBox1->isEnabled() && !Form11->ScrollBox1->isEnabled();
      // Form7's Button1 is clicked at its centre, mapped into Form7's coordinates.
      QTest::mouseClick(Form7->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        Form7->Button1->mapTo(Form7, Form7->Button1->rect().center()));
      clicked = true;
    };
    QTimer::singleShot(0, clickCancel);
    Find("k");
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(blockedWhileUp);
    EXPECT_FALSE(closedMidSearch);
    EXPECT_TRUE(Form11->isVisible());
    EXPECT_FALSE(Form7->isVisible());
    EXPECT_TRUE(Form11->GroupBox1->isEnabled());
    EXPECT_TRUE(Form11->ScrollBox1->isEnabled());
    const int hits = Form11->Search.Found.Count();
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, 3 * 40 * 20);
    // The count is a multiple of 20 because the cancel takes effect only between sections, so
    // whole sections are kept.
    EXPECT_EQ(hits % 20, 0);  // whole sections
    EXPECT_EQ(Form11->FindList->model()->rowCount(), hits);
  });
}

TEST_F(ExtSearchGui, HitsAndSettingsStayFromOneOpeningToTheNext) {
  Game("a.ltx", "[s]\r\nammo=1\r\nbox=ammo\r\n");
  FindFiles.Add("a.ltx");
  InWindow([&] {
    Form11->cbValue->setChecked(true);
    Form11->rbNeVhodit->setChecked(true);
    Find("box");  // the key ammo, the values 1 and ammo
    EXPECT_EQ(Form11->FindList->model()->rowCount(), 3);
  });
  InWindow([&] {
    EXPECT_EQ(Form11->edSearch->text(), Q("box"));
    EXPECT_TRUE(Form11->cbValue->isChecked());
    EXPECT_TRUE(Form11->rbNeVhodit->isChecked());
    EXPECT_EQ(Form11->FindList->model()->rowCount(), 3);
    // Without clearing, a second search adds to them.
    Form11->cbCleare->setChecked(false);
    Find("box");
    // With cbCleare off, the second search adds its 3 hits to the 3 already there, giving 6.
    EXPECT_EQ(Form11->FindList->model()->rowCount(), 6);
  });
}

TEST_F(ExtSearchGui, TheControlsStayOffWhileAnAddLetsMessagesRun) {
  Game("a.ltx", "[s]\r\nk1=1\r\n");
  Game("b.ltx", "[s]\r\nk2=2\r\n");
  FindFiles.Add("a.ltx");
  FindFiles.Add("b.ltx");
  // The pump watcher is installed only around the add below, so the pumps of the search are not
  // recorded.
  PumpWatchingUi watching;
  InWindow([&] {
    Find("k");
    Form11->FindList->selectAll();
    SetUi(&watching);
    WhenModalOpens([](QWidget* modal) {
      EXPECT_EQ(modal, Form2);
      // Clicks Form2's Button1 so that the add goes ahead for both selected hits.
      ClickThroughWindowSystem(Form2->Button1);
    });
    Form11->N1->trigger();
    // The plain interface is static so the pointer handed to SetUp stays valid after this test,
    // and nothing points at watching once it goes out of scope.
    static FormsUi plain;
    SetUi(&plain);
    EXPECT_TRUE(Form11->GroupBox1->isEnabled());
    EXPECT_TRUE(Form11->ScrollBox1->isEnabled());
  });
  EXPECT_EQ(watching.settingsEnabled, (std::vector<bool>{false, false}));  // the two [first] copies
  EXPECT_EQ(watching.hitsEnabled, (std::vector<bool>{false, false}));
  // Each of the two selected hits was added once, one entry for each file.
  EXPECT_EQ(CountEntries("a.ltx", true), 1);
  EXPECT_EQ(CountEntries("b.ltx", true), 1);
  // The add leaves a .bak copy of a.ltx under Backup/[first].
  EXPECT_TRUE(fs::exists(folder_ / "Backup" / "[first]" / "a.ltx.bak"));
}
