#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QWidget>

// The main window. Closing it ends the program.
class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;  // favourites
  QWidget* TabSheet4 = nullptr;  // profiles
  QWidget* TabSheet2 = nullptr;  // search
  QWidget* TabSheet6 = nullptr;  // backup
  QWidget* TabSheet5 = nullptr;  // settings
  QWidget* TabSheet3 = nullptr;  // about

  QComboBox* ComboBox2 = nullptr;        // favourites groups
  QListWidget* ListBox5 = nullptr;       // favourites
  QPlainTextEdit* Memo1 = nullptr;       // favourite's help
  QComboBox* ComboBox1 = nullptr;        // profiles
  QListWidget* listParamProf = nullptr;  // profile entries
};

extern TForm1* Form1;
