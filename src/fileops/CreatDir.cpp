/*
 * Builds the fixed-layout dialog that asks for the name of a new directory, and runs its focus and
 * help handlers. The directory itself is not made here: the dialog only holds the typed name and
 * ends through the OK and Cancel buttons of its base form.
 */
#include "fileops/CreatDir.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "fileops/Helpfile.h"

QPointer<TCreateDirForm> CreateDirForm;

TCreateDirForm::TCreateDirForm(QWidget* parent) : vcl::Form(parent, "CreateDirForm", "Create Directory", {317, 133}) {
  CurrentDirLabel = new QLabel("Current Directory:", this);
  CurrentDirLabel->setGeometry(16, 12, 120, 16);
  CurrentDirName = new QLabel(this);
  CurrentDirName->setGeometry(16, 30, 193, 16);
  auto* bevel = new QFrame(this);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setGeometry(8, 56, 217, 68);
  DirNameLabel = new QLabel("&Name", this);
  DirNameLabel->setGeometry(16, 66, 148, 16);
  DirNameEdit = new QLineEdit(this);
  DirNameEdit->setGeometry(16, 86, 148, 24);
  // Through the buddy, Alt+N from the label's "&Name" moves the focus to the edit field.
  DirNameLabel->setBuddy(DirNameEdit);
  OKBtn = AddButton(vcl::ButtonKind::OK, {236, 8, 74, 27});
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {236, 42, 74, 27});
  HelpBtn = AddButton(vcl::ButtonKind::Help, {236, 76, 74, 27}, [this] { HelpBtnClick(); });
}

void TCreateDirForm::FormShow() { DirNameEdit->setFocus(); }

void TCreateDirForm::HelpBtnClick() { ShowHelpTopic(this, "create_dir"); }
