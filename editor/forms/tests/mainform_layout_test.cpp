#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>

#include "ModalHelper.h"
#include "forms/MainForm.h"

// Pictures of every tab at the designed size, for a look at the layout.
TEST(MainFormLayout, SavesAPictureOfEveryTab) {
  TForm1 form;
  form.show();
  PumpEvents(50);
  const QString dir = QStringLiteral(QUELMOR_BINARY_DIR "/screenshots");
  QDir().mkpath(dir);
  for (int i = 0; i < form.PageControl1->count(); ++i) {
    form.SetActivePage(i);
    PumpEvents(20);
    EXPECT_TRUE(form.grab().save(QStringLiteral("%1/tab%2.png").arg(dir).arg(i)));
  }
}
