/*
 * Collects the settings of a file search and hands them to the progress form, which holds them for
 * the search. The radio buttons choose between matching names and matching text, and that choice
 * also enables the text fields. Showing the form returns the choice to names. OK copies the fields
 * into SearchProgForm, so that form must exist by then.
 */
#include "search/search_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "fileops/help_topics.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"
#include "search/search_progress_dialog.h"

// A QPointer turns null by itself when the form is destroyed, so it never dangles.
QPointer<TSrchForm> SrchForm;

namespace {
const char* const kNameItem = "Search for File Name";
const char* const kTextItem = "Search for Text String";
}  // namespace

TSrchForm::TSrchForm(QWidget* parent) : vcl::Form(parent, "SrchForm", "File Search", {393, 214}) {
  StartDirLabel = new QLabel("Start &Directory", this);
  StartDirLabel->setGeometry(8, 8, 200, 16);
  StartDirEdit = new QLineEdit(this);
  StartDirEdit->setObjectName("StartDirEdit");
  StartDirEdit->setGeometry(8, 26, 289, 24);
  StartDirLabel->setBuddy(StartDirEdit);
  BrowseBtn = AddButton(vcl::ButtonKind::Custom, {}, [this] { BrowseBtnClick(); }, "Browse...");
  BrowseBtn->setObjectName("BrowseBtn");
  PlaceButtons({BrowseBtn}, {305, 25}, {80, 26}, {});
  SearchForLabel = new QLabel("File Name", this);
  SearchForLabel->setGeometry(8, 58, 180, 16);
  SearchEdit = new QLineEdit(this);
  SearchEdit->setObjectName("SearchEdit");
  SearchEdit->setGeometry(8, 76, 180, 24);
  // Patterns match as DOS matches them, which surprises a user of other
  // systems: said where the pattern is typed.
  const QString wildcardHelp =
      "Wildcards work as in DOS: readme* finds only names without an extension (like readme*.);\n"
      "readme*.* finds README.md too. Letters match in either case.";
  SearchEdit->setToolTip(wildcardHelp);
  SearchForLabel->setToolTip(wildcardHelp);
  GrepStringLabel = new QLabel("Search String", this);
  GrepStringLabel->setGeometry(200, 58, 185, 16);
  GrepEdit = new QLineEdit(this);
  GrepEdit->setObjectName("GrepEdit");
  GrepEdit->setGeometry(200, 76, 185, 24);
  RadioGroup1 = new QGroupBox("Type of Search", this);
  RadioGroup1->setObjectName("RadioGroup1");
  RadioGroup1->setGeometry(8, 110, 180, 66);
  items_ = new QButtonGroup(this);
  int id = 0;
  for (const char* caption : {kNameItem, kTextItem}) {
    auto* item = new QRadioButton(caption, RadioGroup1);
    item->setGeometry(10, 18 + 22 * id, 165, 20);
    // The ids are given explicitly, 0 for names and 1 for text, because ItemIndex and SetItemIndex
    // use them as indexes.
    items_->addButton(item, id++);
  }
  CaseSensitive = new QCheckBox("Case Sensitive", this);
  CaseSensitive->setObjectName("CaseSensitive");
  CaseSensitive->setGeometry(200, 122, 185, 20);
  OKBtn = AddButton(vcl::ButtonKind::OK, {}, [this] { OKBtnClick(); });
  OKBtn->setObjectName("OKBtn");
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  CancelBtn->setObjectName("CancelBtn");
  HelpBtn = AddButton(vcl::ButtonKind::Help, {}, [this] { HelpBtnClick(); });
  HelpBtn->setObjectName("HelpBtn");
  const QRect buttons = PlaceButtons({OKBtn, CancelBtn, HelpBtn}, {149, 182}, {75, 26}, {81, 0});
  // The form grows if the buttons need more room. Three buttons 75 wide, 81 apart from 149, have
  // their right edge at 385, and 385 + 8 gives just the designed 393.
  SetClientSize(std::max(393, buttons.right() + 8), std::max(214, buttons.bottom() + 7));
  // idClicked comes from the user's clicks, not from setChecked, so SetItemIndex has to call the
  // handler itself.
  connect(items_, &QButtonGroup::idClicked, this, Guard([this] { RadioGroup1Click(); }));
  SetItemIndex(0);
}

// Gives -1 when no button is checked.
int TSrchForm::ItemIndex() const { return items_->checkedId(); }

// An index without a button leaves the choice as it was; the fields are brought in line with it
// either way.
void TSrchForm::SetItemIndex(int index) {
  if (QAbstractButton* item = items_->button(index)) item->setChecked(true);
  RadioGroup1Click();
}

// Only the type of search is reset here; the typed texts and the case box keep their contents.
void TSrchForm::FormShow() {
  SearchEdit->setFocus();
  SetItemIndex(0);
}

void TSrchForm::RadioGroup1Click() {
  const QAbstractButton* item = items_->checkedButton();
  // The choice is told by its caption, so a button's text must stay equal to its constant. With
  // nothing checked it counts as a name search.
  const bool text = item && item->text() != kNameItem;
  GrepStringLabel->setEnabled(text);
  GrepEdit->setEnabled(text);
  CaseSensitive->setEnabled(text);
}

void TSrchForm::BrowseBtnClick() {
  if (!BrowseForDirectory) return;
  // An empty result leaves the directory already typed untouched.
  if (const auto picked = BrowseForDirectory()) StartDirEdit->setText(vcl::ToQ(*picked));
}

void TSrchForm::OKBtnClick() {
  vcl::SetModalResult(*this, vcl::mrOk);
  QString start = StartDirEdit->text();
  if (start.size() > 3 && start.endsWith('\\')) {
    start.chop(1);
    StartDirEdit->setText(start);
  }
  TSearchProgForm& results = *SearchProgForm;
  results.StartDir = vcl::FromQ(start);
  results.SearchName = vcl::FromQ(SearchEdit->text());
  // The text is passed on even for a name search; TextSearch tells which kind was chosen.
  results.GrepString = vcl::FromQ(GrepEdit->text());
  results.IgnoreCase = !CaseSensitive->isChecked();
  const QAbstractButton* item = items_->checkedButton();
  // This must remain the same test as in RadioGroup1Click, or the search could differ from what
  // the enabled fields show.
  results.TextSearch = item && item->text() != kNameItem;
  hide();
}

void TSrchForm::HelpBtnClick() { ShowHelpTopic(this, "search"); }
