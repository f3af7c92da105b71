/*
 * Builds the main window and defines its global pointer. The constructor places a tab widget that
 * fills the window with no margins and adds six tab pages in display order. It then puts a combo,
 * a list and a memo on the favourites page, and a combo and a list on the profiles page, each with
 * an absolute position.
 */
#include "forms/MainForm.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "forms/Application.h"
#include "forms/QtAnsi.h"

// Stays null until CreateForms makes the window.
TForm1* Form1 = nullptr;

namespace {

// Tabs appear in the order of the calls. The page is parented to the tab widget, which owns it.
QWidget* AddSheet(QTabWidget* pages, const char* name, const char* caption) {
  auto* sheet = new QWidget(pages);
  sheet->setObjectName(name);
  pages->addTab(sheet, Q(caption));
  return sheet;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName("Form1");
  setWindowTitle(TessquillApplication::Title());
  setMinimumSize(640, 480);
  // The start size equals the minimum size, so the window can grow but never becomes smaller than
  // 640 by 480.
  setGeometry(313, 169, 640, 480);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PageControl1);

  // Display order is favourites, profiles, search, backup, settings, about; the member numbers do
  // not follow it.
  TabSheet1 = AddSheet(PageControl1, "TabSheet1", "Избранное");
  TabSheet4 = AddSheet(PageControl1, "TabSheet4", "Профили");
  TabSheet2 = AddSheet(PageControl1, "TabSheet2", "Поиск");
  TabSheet6 = AddSheet(PageControl1, "TabSheet6", "Backup");
  TabSheet5 = AddSheet(PageControl1, "TabSheet5", "Настройка");
  TabSheet3 = AddSheet(PageControl1, "TabSheet3", "О программе");

  // These children are placed with setGeometry, not layouts, so they do not follow later changes
  // in page size.
  ComboBox2 = new QComboBox(TabSheet1);
  ComboBox2->setObjectName("ComboBox2");
  ComboBox2->setGeometry(8, 8, 200, 21);
  ListBox5 = new QListWidget(TabSheet1);
  ListBox5->setObjectName("ListBox5");
  ListBox5->setGeometry(8, 32, 200, 300);
  Memo1 = new QPlainTextEdit(TabSheet1);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(216, 120, 400, 200);
  ComboBox1 = new QComboBox(TabSheet4);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setGeometry(8, 8, 200, 21);
  listParamProf = new QListWidget(TabSheet4);
  listParamProf->setObjectName("listParamProf");
  listParamProf->setGeometry(8, 32, 600, 300);
}
