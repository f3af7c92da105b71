#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include "ModalHelper.h"
#include "forms/main/MainForm.h"
#include "platform/Paths.h"

// Pictures of every tab at the designed size after start-up, for a look at
// the layout.
TEST(MainFormLayout, SavesAPictureOfEveryTab) {
  QTemporaryDir folder;
  SetProgramFolderForTests(FromNativePath(folder.path().toStdString()) + "\\");
  {
    TForm1 form;
    form.show();
    PumpEvents(50);
    // A first run: the folder message comes up; answer it.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    answer.start(20);
    form.FormShow();
    const QString dir = QStringLiteral(QUELMOR_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    for (int i = 0; i < form.PageControl1->count(); ++i) {
      form.SetActivePage(i);
      PumpEvents(20);
      EXPECT_TRUE(form.grab().save(QStringLiteral("%1/tab%2.png").arg(dir).arg(i)));
    }
    // The info panels and the search panes squeezed to their minimums.
    const std::pair<int, QSplitter*> squeezed[] = {{TForm1::pgFavourites, form.IzbrSplitter},
                                                   {TForm1::pgProfiles, form.ProfSplitter},
                                                   {TForm1::pgSearch, form.FindSplitter3}};
    for (auto [page, splitter] : squeezed) {
      form.SetActivePage(page);
      PumpEvents(20);
      splitter->setSizes({10000, 1});
      form.FindSplitter1->setSizes({10000, 1});
      PumpEvents(20);
      EXPECT_TRUE(form.grab().save(QStringLiteral("%1/tab%2_squeezed.png").arg(dir).arg(page)));
    }
  }
  SetProgramFolderForTests(std::nullopt);
}
