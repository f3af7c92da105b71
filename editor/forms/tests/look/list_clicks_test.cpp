#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <utility>

#include "ModalHelper.h"
#include "forms/look/ListClicks.h"

namespace {

// A list of three rows and the runs of its handlers: "click" for a click
// without a position, "click 1" with one on row 1, "dbl 1" a double click on
// row 1, "down" and "up" the key hooks.
class ListClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_.addItems({"a", "b", "c"});
    list_.resize(160, 120);
    list_.show();
    PumpEvents(10);
  }

  void Watch(TListClickRules rules = {}) {
    new TListClicks(
        &list_, [this](TListClickAt at) { log_ << (at ? "click " + Row(*at) : QStringLiteral("click")); },
        [this](TListClickAt at) { log_ << (at ? "dbl " + Row(*at) : QStringLiteral("dbl")); }, std::move(rules));
  }
  QString Row(QPoint at) const { return QString::number(list_.indexAt(at).row()); }
  QPoint At(int row) const { return list_.visualItemRect(list_.item(row)).center(); }

  void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, int row) {
    QMouseEvent event(type, QPointF(At(row)), QPointF(list_.viewport()->mapToGlobal(At(row))), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(list_.viewport(), &event);
  }
  void Click(int row, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(QEvent::MouseButtonPress, button, button, row);
    Mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, row);
  }
  void DoubleClick(int row) {
    Click(row);
    Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, row);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, row);
  }
  // Rows 0 and 1 selected by the program, 1 current.
  void SelectTwo() {
    list_.setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    list_.setCurrentRow(1, QItemSelectionModel::Select);
    Runs();
  }
  // The log since the last call.
  QStringList Runs() { return std::exchange(log_, {}); }

  QListWidget list_;
  QStringList log_;
};

}  // namespace

TEST_F(ListClicks, ByDefaultLeftPressesOnRowsAndUserMovesRunTheClick) {
  Watch();
  Click(1);
  EXPECT_EQ(Runs(), QStringList{"click 1"});
  Click(1);  // the row already chosen
  EXPECT_EQ(Runs(), QStringList{"click 1"});
  for (Qt::MouseButton other : {Qt::MiddleButton, Qt::RightButton, Qt::BackButton}) Click(2, other);
  EXPECT_EQ(Runs(), QStringList{});
  EXPECT_EQ(list_.currentRow(), 1);
  QTest::keyClick(&list_, Qt::Key_Down);
  EXPECT_EQ(Runs(), QStringList{"click"});
  list_.setCurrentRow(0);
  EXPECT_EQ(Runs(), QStringList{});
  DoubleClick(2);
  EXPECT_EQ(Runs(), (QStringList{"click 2", "dbl 2"}));
  // A press on one of the selected rows keeps them; its release selects it alone.
  SelectTwo();
  Click(1);
  EXPECT_EQ(Runs(), (QStringList{"click 1", "click 1"}));
}

TEST_F(ListClicks, OncePerPressRunsTheClickForTheLeftPressAloneAndTellsOfKeys) {
  Watch({.ignored = Qt::RightButton,
         .oncePerPress = true,
         .keyDown = [this] { log_ << "down"; },
         .keyUp = [this] { log_ << "up"; }});
  Click(1);
  EXPECT_EQ(Runs(), QStringList{"click 1"});
  // Another button than the right reaches the list, but runs nothing.
  Click(2, Qt::MiddleButton);
  EXPECT_EQ(Runs(), QStringList{});
  EXPECT_EQ(list_.currentRow(), 2);
  // The double click's own press and release run nothing more.
  DoubleClick(0);
  EXPECT_EQ(Runs(), (QStringList{"click 0", "dbl 0"}));
  SelectTwo();
  Click(1);
  EXPECT_EQ(Runs(), QStringList{"click 1"});
  EXPECT_EQ(list_.selectedItems().size(), 1);
  QTest::keyClick(&list_, Qt::Key_Down);
  EXPECT_EQ(Runs(), (QStringList{"down", "click", "up"}));
  // A key held while the list loses the focus.
  QTest::keyPress(&list_, Qt::Key_Up);
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(&list_, &out);
  EXPECT_EQ(Runs(), (QStringList{"down", "click", "up"}));
}

TEST_F(ListClicks, ViewClicksAndTheProgramsChangesRunTheClickUnlessQuiet) {
  bool quiet = false;
  Watch({.ignored = Qt::RightButton, .viewClicks = true, .programChanges = true, .quiet = [&] { return quiet; }});
  Click(1);
  EXPECT_EQ(Runs(), (QStringList{"click 1", "click 1"}));  // the press's change, the view's click
  Click(1);
  EXPECT_EQ(Runs(), QStringList{"click 1"});
  list_.setCurrentRow(0);
  EXPECT_FALSE(Runs().isEmpty());
  quiet = true;
  list_.setCurrentRow(2);
  Click(1);
  EXPECT_EQ(Runs(), QStringList{});
}
