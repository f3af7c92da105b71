// The existence lamps beside the file, section and parameter edits of the
// two info panels.

#include <QLayout>
#include <exception>

#include "core/Profile_Izbr_Function_GameFile.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "platform/StrUtils.h"

namespace {

struct TLampRow {
  TLabeledEdit* Edit;
  QLabel* Lamp;
};

}  // namespace

void TForm1::ConnectLampEdits() {
  // Every change runs the handler, typed or set by the program.
  connect(LabeledEdit5, &QLineEdit::textChanged, this, [this] { LabeledEdit5Change(); });
  connect(LabeledEdit6, &QLineEdit::textChanged, this, [this] { LabeledEdit6Change(); });
  connect(LabeledEdit7, &QLineEdit::textChanged, this, [this] { LabeledEdit7Change(); });
  connect(LabeledEdit3, &QLineEdit::textChanged, this, [this] { LabeledEdit3Change(); });
  connect(LabeledEdit1, &QLineEdit::textChanged, this, [this] { LabeledEdit1Change(); });
  connect(LabeledEdit2, &QLineEdit::textChanged, this, [this] { LabeledEdit2Change(); });
}

void TForm1::UpdateLamps(bool Favourites) {
  TLabeledEdit* file = Favourites ? LabeledEdit5 : LabeledEdit3;
  TLabeledEdit* section = Favourites ? LabeledEdit6 : LabeledEdit1;
  TLabeledEdit* key = Favourites ? LabeledEdit7 : LabeledEdit2;
  const AnsiString fileText = FromQ(file->text());
  if (Trim(fileText).empty()) {
    ResetLamps(Favourites);
    return;
  }
  const AnsiString sectionText = FromQ(section->text()), keyText = FromQ(key->text());
  TLampStates states;
  try {
    states = GameFileLampStates(fileText, sectionText, keyText);
  } catch (const std::exception&) {
    // A file that cannot be read is shown as missing; nothing is reported.
    states.File = lsMissing;
    const bool hasSection = !Trim(sectionText).empty();
    states.Section = hasSection ? lsMissing : lsEmpty;
    states.Param = hasSection && !Trim(keyText).empty() ? lsMissing : lsEmpty;
  }
  (Favourites ? iLampF : iLampPF)->setPixmap(ilLamp->Pixmap(states.File));
  (Favourites ? iLampS : iLampPS)->setPixmap(ilLamp->Pixmap(states.Section));
  (Favourites ? IlampP : iLampPP)->setPixmap(ilLamp->Pixmap(states.Param));
}

void TForm1::ResetLamps(bool Favourites) {
  QLabel* const lamps[] = {Favourites ? iLampF : iLampPF, Favourites ? iLampS : iLampPS, Favourites ? IlampP : iLampPP};
  for (QLabel* lamp : lamps) lamp->setPixmap(ilLamp->Pixmap(lsEmpty));
}

void TForm1::FitLampHeights(bool Favourites) {
  const TLampRow rows[] = {{Favourites ? LabeledEdit5 : LabeledEdit3, Favourites ? iLampF : iLampPF},
                           {Favourites ? LabeledEdit6 : LabeledEdit1, Favourites ? iLampS : iLampPS},
                           {Favourites ? LabeledEdit7 : LabeledEdit2, Favourites ? IlampP : iLampPP}};
  for (const TLampRow& row : rows) {
    // A line edit takes the height of a new font only at the next layout
    // pass; its height is fixed by its size hint, so that is the height it
    // is about to have.
    const int height = row.Edit->sizePolicy().verticalPolicy() == QSizePolicy::Fixed ? row.Edit->sizeHint().height()
                                                                                     : row.Edit->height();
    row.Lamp->setFixedSize(21, height);
  }
}
