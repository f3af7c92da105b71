#include "forms/MainForm.h"

#include <QVBoxLayout>

#include "forms/Application.h"
#include "forms/QtAnsi.h"

TForm1* Form1 = nullptr;

namespace {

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
  setGeometry(313, 169, 640, 480);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PageControl1);

  TabSheet1 = AddSheet(PageControl1, "TabSheet1", "Избранное");
  TabSheet4 = AddSheet(PageControl1, "TabSheet4", "Профили");
  TabSheet2 = AddSheet(PageControl1, "TabSheet2", "Поиск");
  TabSheet6 = AddSheet(PageControl1, "TabSheet6", "Backup");
  TabSheet5 = AddSheet(PageControl1, "TabSheet5", "Настройка");
  TabSheet3 = AddSheet(PageControl1, "TabSheet3", "О программе");
}
