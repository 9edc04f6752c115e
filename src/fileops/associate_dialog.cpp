/*
 * Edits the link between a file extension and a program or registered class. FormShow fills the
 * combo with the class descriptions and keeps the matching class keys in classes_, then
 * ShowAssociation looks up the extension, as it does again whenever the extension text changes.
 * OKBtnClick checks both fields, writes the extension list for the newer shell, and has
 * SaveAssociation update the registry. Combo item i belongs to classes_[i - 1], because "[None]"
 * stands at 0; code that fills, sorts or clears one must keep the other in step.
 */
#include "fileops/associate_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "fileops/extension_list.h"
#include "fileops/file_helpers.h"
#include "fileops/help_topics.h"
#include "fileops/program_browse.h"
#include "fileops/run_dialog.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"
#include "platform/win/registry.h"
#include "settings/preferences.h"

QPointer<TAssocDlg> AssocDlg;

namespace {

constexpr const char* kNone = "[None]";

// With no preference record the older shell is assumed, so the combo is filled from the registry.
bool NewShell() { return Preference && Preference->NewShellVersion; }

std::string Text(const QComboBox* combo) { return vcl::FromQ(combo->currentText()); }

}  // namespace

// An empty or blank text gives ".", which OKBtnClick refuses and SaveAssociation takes as nothing
// to do.
std::string NormalisedExtension(const std::string& ExtText) {
  std::string e = ExtText;
  RemoveSpaces(e, e.size());
  if (e.empty() || e[0] != '.') e = "." + e;
  return e;
}

TAssocDlg::TAssocDlg(QWidget* parent) : vcl::Form(parent, "AssocDlg", "Associate", {}) {
  // The design's places (client 384 x 157): the column of buttons grown to
  // the host font's captions, the frame with the two fields beside it.
  OKBtn = AddButton(vcl::ButtonKind::OK, {}, [this] { OKBtnClick(); });
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  BrowseBtn = AddButton(vcl::ButtonKind::Custom, {}, [this] { BrowseBtnClick(); }, "Browse...");
  HelpBtn = AddButton(vcl::ButtonKind::Help, {}, [this] { HelpBtnClick(); });
  const QRect buttons = PlaceButtons({OKBtn, CancelBtn, BrowseBtn, HelpBtn}, {298, 8}, {78, 27}, {0, 34});
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(8, 8, 281, std::max(141, buttons.y() + buttons.height() + 4));
  FileExtLabel = new QLabel("&File Name Extension", this);
  FileExtLabel->setGeometry(16, 16, 265, vcl::FitSize(*FileExtLabel, {265, 16}).height());
  FileExtEdit = new QLineEdit(this);
  FileExtEdit->setGeometry(16, 36, 51, 24);
  FileExtLabel->setBuddy(FileExtEdit);
  CommandLabel = new QLabel("&Associated Application", this);
  CommandLabel->setGeometry(16, 76, 265, vcl::FitSize(*CommandLabel, {265, 16}).height());
  AssocCommandCombo = new QComboBox(this);
  AssocCommandCombo->setEditable(true);
  // Otherwise Enter could add the typed text as an item that has no class object in classes_.
  AssocCommandCombo->setInsertPolicy(QComboBox::NoInsert);
  AssocCommandCombo->setGeometry(16, 96, 265, 24);
  CommandLabel->setBuddy(AssocCommandCombo);
  // QRect's right() and bottom() name the last pixel inside, so adding 9 leaves a margin of 8: a
  // frame of 8 + 141 has its bottom at 148, which gives the design's 157.
  SetClientSize(std::max(384, buttons.right() + 9), std::max(157, Bevel1->geometry().bottom() + 9));
  OKBtn->setFocus();
  FileExtEdit->installEventFilter(this);
  connect(FileExtEdit, &QLineEdit::textChanged, this, Guard([this] { FileExtEditChange(); }));
}

TAssocDlg::~TAssocDlg() = default;

// This empties the combo and classes_, so the choice must be read before the dialog ends;
// OKBtnClick saves before it sets the modal result.
void TAssocDlg::done(int result) {
  FormClose();
  vcl::Form::done(result);
}

bool TAssocDlg::eventFilter(QObject* watched, QEvent* event) {
  // Every character typed into the extension (Backspace included, but not
  // Tab or Enter, which the dialog takes) first clears the shown association.
  if (watched == FileExtEdit && event->type() == QEvent::KeyPress) {
    // The filter runs before the field handles the key. The combo is cleared first, then the
    // changed text makes ShowAssociation fill it again; if the registry holds nothing for the new
    // extension, it stays empty instead of showing the old program. Arrow keys carry no text and
    // clear nothing.
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    if (!typed.isEmpty() && (typed[0] >= QChar(' ') || typed[0] == QChar('\b'))) FileExtEditKeyPress();
  }
  return vcl::Form::eventFilter(watched, event);
}

const TStrObj* TAssocDlg::ClassOfItem(int index) const {
  // Index 1 is classes_[0]. Testing for less than 1 first also keeps -1, no selection, from
  // turning into a huge unsigned number.
  if (index < 1 || std::size_t(index) > classes_.size()) return nullptr;
  return classes_[std::size_t(index - 1)].get();
}

void TAssocDlg::ClearClassItems() {
  AssocCommandCombo->clear();
  classes_.clear();
}

void TAssocDlg::FormShow() {
  AssocCommandCombo->setFocus();
  ClearClassItems();
  if (!NewShell()) {
    struct Item {
      std::string description;
      std::unique_ptr<TStrObj> cls;
    };
    std::vector<Item> items;
    std::string name;
    // The index counts skipped keys too, as it is the position in the registry's enumeration, not
    // in items.
    for (unsigned i = 0; win::RegEnumKey(win::HKEY_CLASSES_ROOT, i, name) == win::ERROR_SUCCESS; ++i) {
      std::string description;
      if (win::RegQueryValue(win::HKEY_CLASSES_ROOT, name, description) != win::ERROR_SUCCESS) continue;
      // Extension keys are not classes; a class without a description
      // could not be told from the others.
      if (name.empty() || name[0] == '.' || description.empty()) continue;
      // Description and class object are sorted as one record, so they cannot come apart; equal
      // descriptions keep the order of enumeration.
      items.push_back({description, std::make_unique<TStrObj>(TStrObj{name})});
    }
    // The combo box keeps its items sorted, as the system sorts them.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      return QString::compare(vcl::ToQ(a.description), vcl::ToQ(b.description), Qt::CaseInsensitive) < 0;
    });
    for (Item& item : items) {
      AssocCommandCombo->addItem(vcl::ToQ(item.description));
      classes_.push_back(std::move(item.cls));
    }
  }
  // Added after the sort so that it stays first; this is what shifts the items by one against
  // classes_.
  AssocCommandCombo->insertItem(0, kNone);
  // Qt selects the first item put into an empty combo. Without this reset that item would look
  // like the association when none is found.
  AssocCommandCombo->setCurrentIndex(-1);
  AssocCommandCombo->setEditText("");
  // The extension field may still hold text from the last use, so its association is shown at
  // once.
  ShowAssociation(vcl::FromQ(FileExtEdit->text()));
}

void TAssocDlg::FormClose() { ClearClassItems(); }

// For the newer shell only the extension list is asked. Otherwise the class named by the
// extension's key is tried first and a command directly under that key second, so the command wins
// when both exist. If neither is found, the combo text is left alone.
void TAssocDlg::ShowAssociation(const std::string& ExtText) {
  const std::string e = NormalisedExtension(ExtText);
  if (NewShell()) {
    AssocCommandCombo->setEditText(vcl::ToQ(ReadExtensionEntry(e)));
    return;
  }
  win::HKEY key = 0;
  if (win::RegOpenKey(win::HKEY_CLASSES_ROOT, e, key) == win::ERROR_SUCCESS) {
    std::string cls;
    if (win::RegQueryValue(key, "", cls) == win::ERROR_SUCCESS) {
      for (int i = 1; i < AssocCommandCombo->count(); ++i) {
        const TStrObj* item = ClassOfItem(i);
        // Registry key names ignore case, so the class name stored under the extension may differ
        // in case from the enumerated one.
        if (!item || !dos::EqualIgnoringAsciiCase(item->ClassKey, cls)) continue;
        std::string description;
        if (win::RegQueryValue(win::HKEY_CLASSES_ROOT, item->ClassKey, description) == win::ERROR_SUCCESS)
          AssocCommandCombo->setEditText(vcl::ToQ(description));
        break;
      }
    }
    win::RegCloseKey(key);
  }
  if (win::RegOpenKey(win::HKEY_CLASSES_ROOT, e + "\\shell\\open\\command", key) == win::ERROR_SUCCESS) {
    std::string command;
    if (win::RegQueryValue(key, "", command) == win::ERROR_SUCCESS) {
      // "notepad.exe %1" shows as notepad.exe.
      const auto percent = command.find('%');
      // Cutting at percent - 1 also drops the space before the "%": here it stands at 12, so 11
      // characters remain. A command that starts with "%" gives an empty text.
      if (percent != std::string::npos) command = command.substr(0, percent >= 1 ? percent - 1 : 0);
      AssocCommandCombo->setEditText(vcl::ToQ(command));
    }
    win::RegCloseKey(key);
  }
}

void TAssocDlg::FileExtEditKeyPress() { AssocCommandCombo->setEditText(""); }

void TAssocDlg::FileExtEditChange() { ShowAssociation(vcl::FromQ(FileExtEdit->text())); }

void TAssocDlg::BrowseBtnClick() {
  // When no program is chosen, the combo keeps its text.
  if (const auto chosen = BrowseForProgram(this)) AssocCommandCombo->setEditText(vcl::ToQ(BrowsedCommand(*chosen)));
}

void TAssocDlg::OKBtnClick() {
  // An extension is one key name: a backslash would reach into other keys,
  // and "=", brackets or a line end would break the extension list.
  const std::string e = NormalisedExtension(vcl::FromQ(FileExtEdit->text()));
  // The cast matters where char is signed: byte 0xE9 would be -23 there and pass for a control
  // character.
  const bool control = std::any_of(e.begin(), e.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (e == "." || control || e.find_first_of("\\/=[]") != std::string::npos) {
    vcl::MessageDlg("\"" + vcl::FromQ(FileExtEdit->text()) + "\" is not a file name extension that can be associated.",
                    vcl::mtWarning, vcl::mbOK, 0);
    return;
  }
  const std::string program = Text(AssocCommandCombo);
  // An extension list entry is one line, so a break in the program's name would split it.
  if (std::any_of(program.begin(), program.end(), [](char c) { return c == '\n' || c == '\r'; })) {
    vcl::MessageDlg("A program's name cannot hold a line break.", vcl::mtWarning, vcl::mbOK, 0);
    return;
  }
  // The list is written before the registry. If writing raises, the registry is not yet touched
  // and no modal result is set.
  if (NewShell()) WriteExtensionEntry(vcl::FromQ(FileExtEdit->text()), Text(AssocCommandCombo));
  SaveAssociation();
  vcl::SetModalResult(*this, vcl::mrOk);
}

void TAssocDlg::SaveAssociation() {
  const std::string e = NormalisedExtension(vcl::FromQ(FileExtEdit->text()));
  if (e == ".") return;  // no extension: nothing to associate
  const std::string chosen = Text(AssocCommandCombo);
  win::HKEY key = 0;
  // The old key goes first whatever was chosen; for "[None]" or an empty text this deletion is the
  // whole job.
  if (win::RegOpenKey(win::HKEY_CLASSES_ROOT, e, key) == win::ERROR_SUCCESS) {
    win::RegDeleteKey(win::HKEY_CLASSES_ROOT, e);
    win::RegCloseKey(key);
  }
  // The text is matched against the descriptions, so typing one works like picking it, and the
  // first of several equal ones is taken. With the newer shell the combo holds only "[None]", so
  // this loop finds nothing.
  for (int i = 1; i < AssocCommandCombo->count(); ++i) {
    const TStrObj* item = ClassOfItem(i);
    if (!item || !dos::EqualIgnoringAsciiCase(vcl::FromQ(AssocCommandCombo->itemText(i)), chosen)) continue;
    win::RegSetValue(win::HKEY_CLASSES_ROOT, e, win::REG_SZ, item->ClassKey);
    return;
  }
  if (dos::EqualIgnoringAsciiCase(chosen, kNone) || chosen.empty()) return;
  // "notepad.exe" is stored as "notepad.exe %1", the form that ShowAssociation cuts back for
  // display.
  win::RegSetValue(win::HKEY_CLASSES_ROOT, e + "\\shell\\open\\command", win::REG_SZ, chosen + " %1");
}

void TAssocDlg::HelpBtnClick() { ShowHelpTopic(this, "associate"); }
