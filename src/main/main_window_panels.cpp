// The main window's handlers for its panels: icon clicks on the shelf and
// the path panel, double clicks in the browse lists, directory updates,
// drags over the shelf, the rename notification, and Open.
#include <QApplication>
#include <algorithm>

#include "fileops/file_helpers.h"
#include "fileops/properties_dialog.h"
#include "icons/file_icon.h"
#include "main/main_window.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/application.h"

namespace {

int DriveNumberOf(const std::string& path) {
  return dos::DriveIndexOf(path);
}

}  // namespace

void TForm1::IconClicked(QObject* Sender, const std::string& Path, const std::string& Selected, bool UseLeft) {
  auto* icon = qobject_cast<TFileIcon2*>(Sender);
  if (!icon) return;
  std::string p = Path, t = Selected;
  if (icon->Kind == ikDrive) {
    p = t;
    t.clear();
  }
  // The entry's own name, for the existence test (names-list escapes undone).
  std::string n;
  if (icon->Kind != ikDrive && icon->Kind != ikMultiple) n = dos::EntryToName(t);
  if (!DirectoryExists(p)) return;
  const bool single = icon->NumSelect == 1 && EntryExists(p + n);
  if (!single && icon->Kind != ikDrive && icon->Kind != ikMultiple) return;
  const int level = 1 + int(std::count(icon->Path.begin(), icon->Path.end(), '\\'));
  BrowsePanel1->GoTo(p, t, icon->NumSelect, level, -1, UseLeft, false);
}

void TForm1::Shelf1IconClick(QObject* Sender, const std::string& Path, const std::string& Selected) {
  IconClicked(Sender, Path, Selected, true);
}

void TForm1::ScrollPanel21IconClick(QObject* Sender, const std::string& Path, const std::string& Selected) {
  IconClicked(Sender, Path, Selected, false);
}

void TForm1::BrowsePanel1BrowseListDblClick() {
  if (TFileIcon2* icon = ScrollPanel21->CurrentIcon()) icon->OpenFile();
}

void TForm1::BrowsePanel1RenameKey() {
  if (TFileIcon2* icon = ScrollPanel21->CurrentIcon()) icon->RenameFromKeyboard();
}

void TForm1::DirUpdate(QObject*, const std::string& UpdateDir) {
  BrowsePanel1->RefreshDirectory(UpdateDir);
  const int drive = DriveNumberOf(BrowsePanel1->CurrentState.GetPath());
  if (drive >= 0) InfoBar1->ShowDiskFree(drive);
  InfoBar1->ShowItemCount(BrowsePanel1->CurrentState.GetItemCount());
}

void TForm1::Shelf1DragOver(QWidget* Source, int, int, vcl::TDragState, bool& Accept) {
  // Icons land on the shelf's slots, never on the shelf itself.
  if (qobject_cast<TFileIcon2*>(Source)) Accept = false;
}

void TForm1::IconRenamed() {
  TFileIcon2* icon = ScrollPanel21->CurrentIcon();
  if (!icon) return;
  BrowsePanel1->Reselect(icon->Names, 1);
  if (PropertiesShown && PropertiesForm) PropertiesForm->ShowProperties(icon->Entries(), icon->Picture());
}

void TForm1::Open1Click() {
  TFileIcon2* icon = ScrollPanel21->CurrentIcon();
  if (!icon) return;
  if (icon->Editing)
    BrowsePanel1->setFocus();  // leaving the label ends the rename
  else if (icon->Kind == ikFile)
    icon->OpenFile();
}

bool TForm1::event(QEvent* event) {
  if (event->type() == vcl::kRenameNotification) {
    vcl::Application::Guarded([this] { IconRenamed(); });
    return true;
  }
  return QMainWindow::event(event);
}
