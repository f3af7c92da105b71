/*
 * Drives the lamps of the shared main form Form1 against a temporary gamedata folder that holds
 * one file with a [wpn] section and an ammo key. SetUp builds that folder, shows Form1 and resets
 * both lamp panels. Each test then sets edit texts or fonts and reads the lamps back by comparing
 * each label's pixmap with the three pictures of ilLamp. TearDown empties the six edits before
 * dropping the folder, because Form1 outlives every test and a leftover text would light lamps in
 * the next one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <string>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/StdFunct.h"
#include "forms/FormsUi.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"

namespace {

// The lamps of the real main window over a gamedata folder of the test's own.
class LampsGui : public GuiFolderTest {
 protected:
  void SetUp() override {
    MakeFolder("tq_lamps_gui_");
    Write("gamedata/config/w.ltx", "[wpn]\r\nammo=10\r\n");
    Form1->show();
    PumpEvents(10);
    // As start-up leaves them.
    Form1->ResetLamps(true);
    // Called once with each flag value, so both panels that Favourites and Profiles read are
    // reset, not just one of them.
    Form1->ResetLamps(false);
  }
  void TearDown() override {
    for (TLabeledEdit* e : {Form1->LabeledEdit5, Form1->LabeledEdit6, Form1->LabeledEdit7, Form1->LabeledEdit3,
                            Form1->LabeledEdit1, Form1->LabeledEdit2})
      e->clear();
    DropFolder();
  }

  // 0 grey, 1 red, 2 green, -1 something else, per lamp.
  static std::string States(std::initializer_list<QLabel*> lamps) {
    std::string s;
    for (QLabel* lamp : lamps) {
      const QImage shown = lamp->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
      // Stays -1 when the pixmap is null or matches none of the three pictures; it becomes '?'
      // below. Grey, red, grey reads "010".
      int state = -1;
      for (int i = 0; i < 3; ++i)
        if (!shown.isNull() && shown == Form1->ilLamp->Pixmap(i).toImage().convertToFormat(QImage::Format_ARGB32))
          state = i;
      s += state < 0 ? '?' : char('0' + state);
    }
    return s;
  }
  // The characters follow iLampF, iLampS, IlampP; the next test shows these answer LabeledEdit5, 6
  // and 7 in turn.
  static std::string Favourites() { return States({Form1->iLampF, Form1->iLampS, Form1->IlampP}); }
  static std::string Profiles() { return States({Form1->iLampPF, Form1->iLampPS, Form1->iLampPP}); }
};

}  // namespace

TEST_F(LampsGui, NothingBeforeStartUpAndGreyAfterIt) {
  TForm1 form;
  form.show();
  PumpEvents(10);
  EXPECT_TRUE(form.iLampF->pixmap().isNull());
  EXPECT_TRUE(form.iLampPP->pixmap().isNull());
  // Start-up may complain about the gamedata folder: answer whatever it shows.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  });
  poll.start(20);
  form.FormShow();
  PumpEvents(30);
  const QImage grey = form.ilLamp->Pixmap(0).toImage();
  for (QLabel* lamp : {form.iLampF, form.iLampS, form.IlampP, form.iLampPF, form.iLampPS, form.iLampPP})
    EXPECT_EQ(lamp->pixmap().toImage(), grey) << lamp->objectName().toStdString();
}

TEST_F(LampsGui, TextsSetIntoTheEditsSetTheirPanelsLamps) {
  Form1->LabeledEdit5->setText(Q(" config\\w.ltx "));
  // The file is found although the text has spaces around it, so only the first lamp is green; the
  // other two stay grey until their edits are filled.
  EXPECT_EQ(Favourites(), "200");
  Form1->LabeledEdit6->setText(Q("WPN"));
  EXPECT_EQ(Favourites(), "220");
  Form1->LabeledEdit7->setText(Q("nokey"));
  EXPECT_EQ(Favourites(), "221");
  Form1->LabeledEdit7->setText(Q("Ammo"));
  EXPECT_EQ(Favourites(), "222");
  EXPECT_EQ(Profiles(), "000") << "the other panel is left alone";

  Form1->LabeledEdit3->setText(Q("config\\none.ltx"));
  // A missing file is red, and section and key then go red too ("110", "111") until the file
  // exists, when all three turn green; a blank file text greys all three.
  EXPECT_EQ(Profiles(), "100");
  Form1->LabeledEdit1->setText(Q("wpn"));
  EXPECT_EQ(Profiles(), "110");
  Form1->LabeledEdit2->setText(Q("ammo"));
  EXPECT_EQ(Profiles(), "111");
  Form1->LabeledEdit3->setText(Q("config\\w.ltx"));
  EXPECT_EQ(Profiles(), "222");
  Form1->LabeledEdit3->setText(Q("   "));
  EXPECT_EQ(Profiles(), "000");
  EXPECT_EQ(Favourites(), "222");
}

TEST_F(LampsGui, AfterAFontChangeTheLampsAreAsHighAsTheirEdits) {
  const QFont before = Form1->LabeledEdit5->font();
  QFont big = before;
  big.setPointSize(20);
  Form1->LabeledEdit5->setFont(big);
  // Called after the font change, which by itself does not resize the lamps; the width stays at
  // the 21 of the lamp pictures.
  Form1->FitLampHeights(true);
  PumpEvents(10);
  EXPECT_GT(Form1->LabeledEdit5->height(), 30);
  EXPECT_EQ(Form1->iLampF->height(), Form1->LabeledEdit5->height());
  EXPECT_EQ(Form1->iLampF->width(), 21);
  EXPECT_EQ(Form1->iLampS->height(), Form1->LabeledEdit6->height());
  Form1->LabeledEdit5->setFont(before);
  Form1->FitLampHeights(true);
  PumpEvents(10);
  EXPECT_EQ(Form1->iLampF->height(), Form1->LabeledEdit5->height());
}
