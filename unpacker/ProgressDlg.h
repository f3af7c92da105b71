#pragma once

#include <QDialog>
#include <atomic>

#include "Extract.h"

class QIcon;
class QProgressBar;
class QPushButton;

// Dialog 101: a progress bar and a Cancel button while files are written.
// Controls carry their ids as object names: "1000" the bar, "2" Cancel.
class TProgressDlg : public QDialog {
  Q_OBJECT

 public:
  TProgressDlg();

  // Centres the dialog, raises it, sets its icons and publishes it in
  // ProgressDlgHandle.
  void InitDialog();
  void SetPos(int Percent);

  // Dialog units of the dialog's font to pixels, at the base units that
  // font has on Windows at 96 dpi (6 by 13).
  static QSize DialogUnitsToPixels(QSize units);

 protected:
  void reject() override;  // the Cancel button and Esc: the dialog stays open
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QProgressBar* bar_;
  QPushButton* cancel_;
};

// Icon 102, the program's icon.
QIcon ProgramIcon();

// Runs the progress dialog on the GUI thread (the role of the dialog thread):
// opens dialog 101; when it ends, ProgressDlgHandle goes back to null.
void ProgressThreadProc();
// The dialog that ProgressThreadProc made, kept until DestroyProgressDialog.
TProgressDlg* ProgressDialog();
void DestroyProgressDialog();

// The dialogs' side of an extraction that runs on a worker thread: every
// call comes from the worker and is carried out on the GUI thread.
class GuiExtractionUi : public IExtractionUi {
 public:
  void StartProgressDialog() override;
  void SetProgressPos(int Percent) override;
  void ShowUnsupportedFile() override;

 private:
  std::atomic<int> lastSent_{-1};
};
