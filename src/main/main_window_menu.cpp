// The main window's menu bar, the enabling rules, and the View, Options,
// Help and Exit commands.
#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <algorithm>

#include "disk/disk.h"
#include "disk_dialogs/insert_disk_dialog.h"
#include "fileops/associate_dialog.h"
#include "fileops/confirm_options_dialog.h"
#include "fileops/create_directory_dialog.h"
#include "fileops/file_helpers.h"
#include "fileops/launch.h"
#include "fileops/properties_dialog.h"
#include "fileops/run_dialog.h"
#include "fileops/transfer.h"
#include "fileops/view_attributes_dialog.h"
#include "icons/file_icon.h"
#include "main/about_box.h"
#include "main/main_window.h"
#include "platform/vcl/application.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/printer.h"
#include "platform/vcl/qt_strings.h"
#include "platform/win_gui/help_engine.h"
#include "platform/win/system_info.h"
#include "settings/preferences.h"

namespace {

// The menu owns the new action, so the returned pointer stays valid only as long as the menu does.
// An empty shortcut leaves the item without a key, and the object name lets findChild locate the
// action.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {}) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  return a;
}

// Makes an item that Qt toggles by itself on each choice, before triggered is emitted. There is no
// QActionGroup, so items that exclude one another have to be kept in step by their handlers.
QAction* AddCheck(QMenu* menu, const char* name, const QString& caption, bool checked) {
  QAction* a = AddItem(menu, name, caption);
  a->setCheckable(true);
  a->setChecked(checked);
  return a;
}

}  // namespace

// Builds the menus first and connects the handlers last, since wire needs both the action and its
// menu. It has to run before ApplyPreferences, SetMenusEnabled or BrowsePanel1NewPath, which all
// use these pointers unchecked.
void TForm1::CreateMenus() {
  QMenuBar* bar = menuBar();
  File1 = bar->addMenu("&File");
  File1->setObjectName("File1");
  Open1 = AddItem(File1, "Open1", "&Open", QKeySequence(Qt::Key_Return));
  // Qt treats the main Return key and the keypad's Enter as two keys. This list replaces the
  // single shortcut set by AddItem, so Return has to be named again.
  Open1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  Copy1 = AddItem(File1, "Copy1", "&Copy...", QKeySequence(Qt::Key_F7));
  Move1 = AddItem(File1, "Move1", "&Move...", QKeySequence(Qt::Key_F8));
  Delete1 = AddItem(File1, "Delete1", "&Delete", QKeySequence(Qt::Key_Delete));
  // This action appears in no menu. Adding it to the window itself is what makes Shift+Delete
  // work, and wiring it to File1 below makes it obey that menu's state all the same.
  DeleteForGood1 = new QAction(this);
  DeleteForGood1->setObjectName("DeleteForGood1");
  DeleteForGood1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  addAction(DeleteForGood1);
  Edit1 = AddItem(File1, "Edit1", "&Edit", QKeySequence(Qt::CTRL | Qt::Key_E));
  File1->addSeparator();
  PrintSetup1 = AddItem(File1, "PrintSetup1", "Print &Setup...");
  Print1 = AddItem(File1, "Print1", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P));
  Associate1 = AddItem(File1, "Associate1", "&Associate...", QKeySequence(Qt::CTRL | Qt::Key_A));
  CreateDirectory1 = AddItem(File1, "CreateDirectory1", "Create Director&y...", QKeySequence(Qt::CTRL | Qt::Key_D));
  File1->addSeparator();
  Run1 = AddItem(File1, "Run1", "&Run...", QKeySequence(Qt::CTRL | Qt::Key_R));
  FileSearch1 = AddItem(File1, "FileSearch1", "&File Search...", QKeySequence(Qt::CTRL | Qt::Key_F));
  File1->addSeparator();
  Properties1 = AddItem(File1, "Properties1", "Proper&ties...", QKeySequence(Qt::ALT | Qt::Key_Return));
  File1->addSeparator();
  Exit1 = AddItem(File1, "Exit1", "E&xit");

  Disk1 = bar->addMenu("&Disk");
  Disk1->setObjectName("Disk1");
  InsertDiskImage1 = AddItem(Disk1, "InsertDiskImage1", "&Insert Disk Image...");
  NewDiskImage1 = AddItem(Disk1, "NewDiskImage1", "&New Disk Image...");
  EjectDisk1 = AddItem(Disk1, "EjectDisk1", "&Eject Disk");
  Disk1->addSeparator();
  CopyDisk1 = AddItem(Disk1, "CopyDisk1", "&Copy Disk...");
  FormatDisk1 = AddItem(Disk1, "FormatDisk1", "&Format Disk...");
  LabelDisk1 = AddItem(Disk1, "LabelDisk1", "&Label Disk...");

  View1 = bar->addMenu("&View");
  View1->setObjectName("View1");
  // The marks given here are only starting values; ApplyPreferences sets them again from the
  // stored preferences.
  ListDirectoriesFirst1 = AddCheck(View1, "ListDirectoriesFirst1", "List &Directories First", true);
  ListFilesFirst1 = AddCheck(View1, "ListFilesFirst1", "List &Files First", false);
  // The doubled ampersand shows as one plain "&"; a single one would mark the next character as
  // the access key.
  MixFilesandDirectories1 = AddCheck(View1, "MixFilesandDirectories1", "&Mix Files && Directories", false);
  View1->addSeparator();
  Name1 = AddCheck(View1, "Name1", "Name &Only", true);
  FileDetails1 = AddCheck(View1, "FileDetails1", "Name && D&etails", false);
  View1->addSeparator();
  SortbyName1 = AddCheck(View1, "SortbyName1", "Sort by &Name", true);
  SortbyType1 = AddCheck(View1, "SortbyType1", "Sort by &Type", false);
  SortbySize1 = AddCheck(View1, "SortbySize1", "Sort by &Size", false);
  SortbyDate1 = AddCheck(View1, "SortbyDate1", "Sort by D&ate", false);
  View1->addSeparator();
  ByFileType1 = AddItem(View1, "ByFileType1", "&By File Type...");
  View1->addSeparator();
  Refresh1 = AddItem(View1, "Refresh1", "&Refresh", QKeySequence(Qt::Key_F5));

  Options1 = bar->addMenu("&Options");
  Options1->setObjectName("Options1");
  Confirmation1 = AddItem(Options1, "Confirmation1", "&Confirmation...");
  ShowStatusBar1 = AddCheck(Options1, "ShowStatusBar1", "Show Status &Bar", true);
  Options1->addSeparator();
  SaveSettingsOnExit1 = AddCheck(Options1, "SaveSettingsOnExit1", "&Save Settings On Exit", true);

  Help1 = bar->addMenu("&Help");
  Help1->setObjectName("Help1");
  Contents1 = AddItem(Help1, "Contents1", "&Contents");
  SearchforHelpOn1 = AddItem(Help1, "SearchforHelpOn1", "&Search for Help On...");
  HowtoUseHelp1 = AddItem(Help1, "HowtoUseHelp1", "&How to Use Help");
  About1 = AddItem(Help1, "About1", "&About...");

  // A command runs only while its menu is enabled (a shortcut included),
  // and an exception that escapes it ends that command alone.
  const auto wire = [this](QAction* action, QMenu* menu, void (TForm1::*handler)()) {
    // The menu and handler are captured by value because wire's parameters are gone when the
    // action fires. Passing the window as context ends the connection when the window is
    // destroyed.
    connect(action, &QAction::triggered, this, [this, menu, handler] {
      // Tested at the moment of the trigger, not when connecting. It matters most for
      // DeleteForGood1, which is in no menu and so is not held back by File1 being disabled.
      if (!menu->menuAction()->isEnabled()) return;
      vcl::Application::Guarded([this, handler] { (this->*handler)(); });
    });
  };
  wire(ListDirectoriesFirst1, View1, &TForm1::ListDirectoriesFirst1Click);
  wire(ListFilesFirst1, View1, &TForm1::ListFilesFirst1Click);
  wire(MixFilesandDirectories1, View1, &TForm1::MixFilesandDirectories1Click);
  wire(SortbyName1, View1, &TForm1::SortbyName1Click);
  wire(SortbyDate1, View1, &TForm1::SortbyDate1Click);
  wire(SortbyType1, View1, &TForm1::SortbyType1Click);
  wire(SortbySize1, View1, &TForm1::SortbySize1Click);
  wire(Name1, View1, &TForm1::Name1Click);
  wire(FileDetails1, View1, &TForm1::FileDetails1Click);
  wire(Confirmation1, Options1, &TForm1::Confirmation1Click);
  wire(ShowStatusBar1, Options1, &TForm1::ShowStatusBar1Click);
  wire(SaveSettingsOnExit1, Options1, &TForm1::SaveSettingsOnExit1Click);
  wire(Open1, File1, &TForm1::Open1Click);
  wire(Copy1, File1, &TForm1::Copy1Click);
  wire(Move1, File1, &TForm1::Move1Click);
  wire(Delete1, File1, &TForm1::Delete1Click);
  wire(DeleteForGood1, File1, &TForm1::DeleteForGood1Click);
  wire(Edit1, File1, &TForm1::Edit1Click);
  wire(PrintSetup1, File1, &TForm1::PrintSetup1Click);
  wire(Print1, File1, &TForm1::Print1Click);
  wire(Run1, File1, &TForm1::Run1Click);
  wire(Associate1, File1, &TForm1::Associate1Click);
  wire(FileSearch1, File1, &TForm1::FileSearch1Click);
  wire(CreateDirectory1, File1, &TForm1::CreateDirectory1Click);
  wire(ByFileType1, View1, &TForm1::ByFileType1Click);
  wire(Refresh1, View1, &TForm1::Refresh1Click);
  wire(Properties1, File1, &TForm1::Properties1Click);
  wire(Exit1, File1, &TForm1::Exit1Click);
  wire(Contents1, Help1, &TForm1::Contents1Click);
  wire(SearchforHelpOn1, Help1, &TForm1::SearchforHelpOn1Click);
  wire(HowtoUseHelp1, Help1, &TForm1::HowtoUseHelp1Click);
  wire(About1, Help1, &TForm1::About1Click);
  wire(InsertDiskImage1, Disk1, &TForm1::InsertDiskImage1Click);
  wire(NewDiskImage1, Disk1, &TForm1::NewDiskImage1Click);
  wire(EjectDisk1, Disk1, &TForm1::EjectDisk1Click);
  wire(CopyDisk1, Disk1, &TForm1::CopyDisk1Click);
  wire(FormatDisk1, Disk1, &TForm1::FormatDisk1Click);
  wire(LabelDisk1, Disk1, &TForm1::LabelDisk1Click);
  // The disk commands report every change of a drive's disk; their
  // questions, and those of the file operations, are shown in the
  // program's boxes.
  InstallDiskQuestionBoxes();
  InstallWindowTransferHost();
  // The QPointer turns null when the window is destroyed, so a disk change reported after that is
  // dropped instead of reaching a dead window.
  DiskChanged = [window = QPointer<TForm1>(this)](int drive) {
    if (window) window->DiskInDriveChanged(drive);
  };
}

// Switches only the menus' own actions, so the state BrowsePanel1NewPath gives each item is kept.
// Help1 is left out and stays usable before the first path arrives.
void TForm1::SetMenusEnabled(bool enabled) {
  for (QMenu* m : {File1, Disk1, View1, Options1}) m->menuAction()->setEnabled(enabled);
}

// ---- New path ------------------------------------------------------------------------------

void TForm1::BrowsePanel1NewPath(const std::string& NewPathName, const std::string& MultiString, int NumSelect,
                                 int newLeft, IconKindType SelectType, int PathLength) {
  // The first path ends the hint shown since the start.
  if (!File1->menuAction()->isEnabled()) InfoBar1->ClearMessage();
  // Has to come after the test above, which takes a disabled File1 as the sign that no path was
  // shown yet. Enabling the menus first would make that test fail every time.
  SetMenusEnabled(true);
  ScrollPanel21->ShowPath(NewPathName, MultiString, NumSelect, newLeft, SelectType, PathLength);
  InfoBar1->ShowItemCount(BrowsePanel1->CurrentState.GetItemCount());
  // The icon is asked for after ShowPath, so an open Properties window follows the new selection.
  // Until Properties1Click has set PropertiesShown there is nothing to update.
  if (const TFileIcon2* icon = ScrollPanel21->CurrentIcon(); PropertiesShown && PropertiesForm && icon)
    PropertiesForm->ShowProperties(icon->Entries(), icon->Picture());
  // A negative index means the path names no drive, and then both the free space and the disk
  // image check are skipped.
  if (const int drive = dos::DriveIndexOf(NewPathName); drive >= 0) {
    InfoBar1->ShowDiskFree(drive);
    if (const std::string why = ImageDriveProblem(std::uint8_t(drive)); !why.empty()) InfoBar1->ShowMessage(why);
  }
  const int st = SelectType;
  // With a directory selected Open1Click opens nothing; what the command still does there is end a
  // label being renamed, by moving the focus away.
  Open1->setEnabled(st == ikDirectory || st == ikFile);
  Copy1->setEnabled(st == ikDirectory || st == ikFile);
  Move1->setEnabled(Copy1->isEnabled());
  Delete1->setEnabled(st != ikDrive);
  // Has to copy Delete1's state explicitly, because the two are separate actions and Shift+Delete
  // would otherwise stay active on a drive.
  DeleteForGood1->setEnabled(Delete1->isEnabled());
  Edit1->setEnabled(st == ikFile || st == ikMultiple);
  Print1->setEnabled(st == ikFile || st == ikMultiple);
  // The low byte of GetVersion is the major Windows version. For 3.10 the low word is 0x0A03, the
  // mask leaves 3 and the item is enabled for a file; a major version of 4 disables it.
  Associate1->setEnabled(st == ikFile && (win::GetVersion() & 0xFF) <= 3);
  // A new directory needs one definite parent, which a file or a multiple selection does not give.
  CreateDirectory1->setEnabled(st == ikDrive || st == ikDirectory);
}

// ---- View ------------------------------------------------------------------------------------

void TForm1::SetListOrder(TListOrder order) {
  // All three marks are set on each call. Choosing the item that is already checked makes Qt
  // uncheck it first, and this puts the mark back. setChecked does not emit triggered, so the
  // handlers are not entered again.
  ListDirectoriesFirst1->setChecked(order == loDirectoriesFirst);
  ListFilesFirst1->setChecked(order == loFilesFirst);
  MixFilesandDirectories1->setChecked(order == loMixed);
  Preference->ListOrder = std::uint8_t(order);
  // While Creating is set only the marks and the preference change; the browse panel is left
  // alone.
  if (!Creating) BrowsePanel1->ApplyViewOptions(true);
}

// Works as SetListOrder does: exactly one of the four marks ends up set, the key is stored, and
// the panel is told unless the window is still being created.
void TForm1::SetSortKey(TSortKey key) {
  SortbyName1->setChecked(key == skName);
  SortbyDate1->setChecked(key == skDate);
  SortbyType1->setChecked(key == skType);
  SortbySize1->setChecked(key == skSize);
  Preference->SortKey = std::uint8_t(key);
  if (!Creating) BrowsePanel1->ApplyViewOptions(true);
}

void TForm1::Refresh1Click() { BrowsePanel1->RefreshVisible(); }

// ApplyPreferences calls these handlers directly as well, so they must not depend on Qt having
// toggled the item beforehand.
void TForm1::ListDirectoriesFirst1Click() { SetListOrder(loDirectoriesFirst); }
void TForm1::ListFilesFirst1Click() { SetListOrder(loFilesFirst); }
void TForm1::MixFilesandDirectories1Click() { SetListOrder(loMixed); }
void TForm1::SortbyName1Click() { SetSortKey(skName); }
void TForm1::SortbyDate1Click() { SetSortKey(skDate); }
void TForm1::SortbyType1Click() { SetSortKey(skType); }
void TForm1::SortbySize1Click() { SetSortKey(skSize); }

void TForm1::Name1Click() {
  Name1->setChecked(true);
  FileDetails1->setChecked(false);
  // The marks above are set even when nothing changes, since Qt has just toggled the chosen item.
  // No Creating test is needed: ApplyPreferences comes here only with ShowDetails already false,
  // so the panel is not touched.
  if (Preference->ShowDetails) {
    Preference->ShowDetails = false;
    BrowsePanel1->ApplyViewOptions(false);
  }
}

void TForm1::FileDetails1Click() {
  FileDetails1->setChecked(true);
  Name1->setChecked(false);
  // ApplyPreferences arrives with ShowDetails already true and leaves here, having set only the
  // marks.
  if (Preference->ShowDetails) return;
  Preference->ShowDetails = true;
  if (!Creating) BrowsePanel1->ApplyViewOptions(false);
}

// Brings the menus and the status bar into line with the stored preferences by running the same
// handlers as the user's clicks. Those handlers write the values back, which changes nothing for a
// valid value.
void TForm1::ApplyPreferences() {
  // A stored value outside the known orders falls to the default, and SetListOrder then overwrites
  // it with loDirectoriesFirst. The sort key below is treated the same way, ending at skName.
  switch (Preference->ListOrder) {
    case loFilesFirst: ListFilesFirst1Click(); break;
    case loMixed: MixFilesandDirectories1Click(); break;
    default: ListDirectoriesFirst1Click(); break;
  }
  switch (Preference->SortKey) {
    case skType: SortbyType1Click(); break;
    case skSize: SortbySize1Click(); break;
    case skDate: SortbyDate1Click(); break;
    default: SortbyName1Click(); break;
  }
  if (Preference->ShowDetails)
    FileDetails1Click();
  else
    Name1Click();
  SaveSettingsOnExit1->setChecked(Preference->SaveOnExit);
  ShowStatusBar1->setChecked(Preference->ShowStatusBar);
  // Set directly, because setChecked emits no triggered signal and ShowStatusBar1Click therefore
  // does not run.
  InfoBar1->setVisible(Preference->ShowStatusBar);
}

// ---- Edit, Print, Run -------------------------------------------------------------------------

void TForm1::Edit1Click() {
  if (TFileIcon2* icon = ScrollPanel21->CurrentIcon()) EditFiles(icon->Path, icon->Names, icon->NumSelect);
}

void TForm1::PrintSetup1Click() { vcl::ShowPrinterSetupDialog("PrinterSetupDialog1"); }

void TForm1::Print1Click() {
  TFileIcon2* icon = ScrollPanel21->CurrentIcon();
  // The icon is tested first, so the print dialog does not appear when there is nothing to print.
  if (!icon || vcl::ShowPrintDialog("PrintDialog1") != vcl::mrOk) return;
  // The copies are printed one after the other here, so the printer must
  // not make copies of its own as well.
  QPrinter& printer = vcl::Printer();
  // The lower bound of 1 makes the loop run at least once, so outcome is always assigned before
  // its text is built. With 3 copies chosen, the loop makes three passes of one copy each.
  const int copies = std::max(1, printer.copyCount());
  printer.setCopyCount(1);
  TPrintOutcome outcome;
  for (int c = 0; c < copies; ++c) outcome = PrintFiles(icon->Names, icon->NumSelect);
  const std::string said = PrintOutcomeText(outcome);
  if (!said.empty())
    InfoBar1->ShowMessage(copies > 1 ? said + " (" + std::to_string(copies) + " copies)" : said);
}

void TForm1::CreateDirectory1Click() {
  TFileIcon2* icon = ScrollPanel21->CurrentIcon();
  if (!icon) return;
  // The selected directory's own name; empty for a drive.
  const std::string n = icon->Kind == ikDirectory ? dos::EntryToName(icon->Names) : std::string();
  const std::string where = dos::UpperDriveLetter(BrowsePanel1->CurrentState.GetPath() + n);
  CreateDirForm->CurrentDirName->SetPath(vcl::ToQ(dos::ShownName(where)));
  // A cancelled dialog leaves here, before the current directory has been moved.
  if (vcl::ShowModal(*CreateDirForm) != vcl::mrOk) return;
  dos::DosSystem& sys = dos::System();
  // Steps into the selected directory so that a name typed without a path is created inside it.
  // The name is relative, so this counts on the current directory being the parent of the
  // selection.
  if (!n.empty()) sys.ChDir(n);
  const std::string t = vcl::FromQ(CreateDirForm->DirNameEdit->text());
  // Checked after the ChDir, so that a relative name is looked up in the same place where MkDir
  // would create it.
  if (DirectoryExists(t)) {
    vcl::MessageDlg("Directory Already Exists", vcl::mtWarning, vcl::mbOK, 0);
  } else {
    sys.MkDir(t);
    BrowsePanel1->Reselect("", 0);
  }
  if (!n.empty()) sys.ChDir("..");
}

void TForm1::Properties1Click() {
  TFileIcon2* icon = ScrollPanel21->CurrentIcon();
  if (!icon) return;
  // While PropertiesShown is set, BrowsePanel1NewPath and IconRenamed keep the window's contents
  // current, so they are filled here only when it is not.
  if (!PropertiesShown) PropertiesForm->ShowProperties(icon->Entries(), icon->Picture());
  // Shown without a modal loop, so browsing goes on while it is open; raise brings forward a
  // window that is already open but covered.
  PropertiesForm->show();
  PropertiesForm->raise();
  PropertiesShown = true;
}

void TForm1::ByFileType1Click() {
  if (vcl::ShowModal(*ViewAttributesForm) != vcl::mrOk) return;
  // The preferences have to hold the dialog's choices before the panel is asked to apply them.
  ViewAttributesForm->ApplyToPreferences();
  BrowsePanel1->ApplyViewOptions(true);
}

void TForm1::Run1Click() {
  vcl::ShowModal(*RunDlg);
}

void TForm1::Associate1Click() {
  TFileIcon2* icon = ScrollPanel21->CurrentIcon();
  if (!icon) return;
  const std::string name = dos::EntryToName(BrowsePanel1->CurrentState.GetNames());
  // The extension is taken from the last dot and keeps it: "REPORT.TXT" gives ".TXT". A name
  // without a dot gives an empty field.
  const auto dot = name.rfind('.');
  AssocDlg->FileExtEdit->setText(vcl::ToQ(dot == std::string::npos ? std::string() : name.substr(dot)));
  if (vcl::ShowModal(*AssocDlg) != vcl::mrOk) return;
  // The document's picture follows its new association.
  icon->PictureKind = -1;
  icon->SetContents(icon->Path, icon->Names, icon->NumSelect, icon->Kind, "");
}

// ---- Options ----------------------------------------------------------------------------------

void TForm1::ShowStatusBar1Click() {
  // The item's check mark was inverted by the menu; the preference follows it.
  Preference->ShowStatusBar = ShowStatusBar1->isChecked();
  InfoBar1->setVisible(Preference->ShowStatusBar);
  // Showing or hiding the bar does not by itself resize the window, so the layout step is called
  // directly.
  FormResize();
}

void TForm1::Confirmation1Click() {
  vcl::ShowModal(*ConfirmOptsForm);
}

// Qt has already toggled the item when this runs, so the mark is the new value and is only copied.
void TForm1::SaveSettingsOnExit1Click() { Preference->SaveOnExit = SaveSettingsOnExit1->isChecked(); }

// ---- Help, About, Exit ----------------------------------------------------------------------

void TForm1::Contents1Click() { win::WinHelp(this, HelpFileName, win::HELP_CONTENTS); }

// Help1 is not switched by SetMenusEnabled, so the Help handlers can run with no path shown and
// must not rely on a current icon.
void TForm1::SearchforHelpOn1Click() { win::WinHelp(this, HelpFileName, win::HELP_PARTIALKEY, ""); }

void TForm1::HowtoUseHelp1Click() { win::WinHelp(this, HelpFileName, win::HELP_HELPONHELP); }

void TForm1::About1Click() {
  vcl::ShowModal(*AboutBox);
}

// close goes through the window's close event, so leaving by the menu takes the same path as
// closing the window.
void TForm1::Exit1Click() { close(); }
