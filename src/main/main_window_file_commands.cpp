// The File menu's Copy, Move and Delete commands; Delete on host drives
// moves to the desktop's trash unless told to delete for good.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <vector>

#include "fileops/file_copy.h"
#include "fileops/file_helpers.h"
#include "fileops/run_dialog.h"
#include "fileops/transfer.h"
#include "fileops/yes_to_all_dialog.h"
#include "icons/file_icon.h"
#include "main/copy_dialog.h"
#include "main/main_window.h"
#include "main/move_dialog.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/dos/trash.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"
#include "settings/preferences.h"
#include "settings/trash_option.h"

namespace {

std::string UpperFirst(std::string s) {
  return dos::UpperDriveLetter(std::move(s));
}

// The first entry of a names list, as the name it stands for.
std::string FirstName(const std::string& names) {
  std::string entry;
  std::size_t cursor = 0;
  NextName(entry, names, cursor);
  return dos::EntryToName(entry);
}

// A typed From or To as the end of a transfer: the full path, shown as the
// drive shows names, without a trailing backslash unless it is a root.
TIconEntries Classify(const std::string& typed) {
  return TransferEndOf(dos::WithoutBackslash(BrowsedCommand(dos::ExpandFileName(typed))));
}

bool Blank(const QString& text) { return text.trimmed().isEmpty(); }

// The Copy and Move commands: the dialog names the source and the
// destination, and the transfer engine's drop routines do the work.
void CopyOrMove(TForm1& form, TCopyMoveForm& dlg, bool isMove) {
  const TFileIcon2* icon = form.ScrollPanel21->CurrentIcon();
  if (!icon) return;
  const std::string D = UpperFirst(icon->Path);
  const std::string sel = icon->NumSelect == 1 ? FirstName(icon->Names) : std::string();
  dlg.FromEdit->setText(vcl::ToQ(D + sel));
  dlg.SetCurrentDirectory(D.size() > 0 && D.back() == '\\' ? D.substr(0, D.size() - 1) : D);
  if (vcl::ShowModal(dlg) != vcl::mrOk) return;
  // An empty field would stand for the process's current directory, which
  // the user never sees: nothing is transferred.
  if (Blank(dlg.FromEdit->text()) || Blank(dlg.ToEdit->text())) return;
  const TIconEntries from = Classify(vcl::FromQ(dlg.FromEdit->text()));
  const TIconEntries to = Classify(vcl::FromQ(dlg.ToEdit->text()));
  const std::string verb = isMove ? "move" : "copy";
  if (from.Kind == ikDrive) {
    vcl::MessageDlg("Cannot " + verb + " the root directory", vcl::mtWarning, vcl::mbOK, 0);
    return;
  }
  if (from.Kind == ikDirectory && to.Kind == ikFile) {
    vcl::MessageDlg("Cannot " + verb + " a directory to a file", vcl::mtWarning, vcl::mbOK, 0);
    return;
  }

  // Two icons that are never shown; freed when the command ends, also by an error.
  const auto makeIcon = [&form](const TIconEntries& e) {
    auto icon = std::make_unique<TFileIcon2>(&form);
    icon->hide();
    icon->OnDirUpdate = [&form](QObject* Sender, const std::string& Dir) { form.DirUpdate(Sender, Dir); };
    icon->SetContents(e.Path, e.Names, 1, e.Kind, " ");
    return icon;
  };
  const std::unique_ptr<TFileIcon2> source = makeIcon(from);
  const std::unique_ptr<TFileIcon2> target = makeIcon(to);
  source->LastShift = isMove ? Qt::ShiftModifier : Qt::ControlModifier;
  if (to.Kind == ikDrive)
    DropOnDrive(*target, &form, source.get(), 0, 0);
  else
    DropOnDirectory(*target, &form, source.get(), 0, 0);
}

// What a Delete could not delete, told in one box once every entry has
// been tried: each name with the drive's reason.
class DeleteFailures {
 public:
  void Add(const std::string& what, const dos::EInOutError& e) { lines_.push_back(what + ": " + e.what()); }
  void Report() const {
    if (lines_.empty()) return;
    constexpr std::size_t kShown = 10;
    std::string text;
    for (std::size_t i = 0; i < lines_.size() && i < kShown; ++i) text += (i ? "\n" : "") + lines_[i];
    if (lines_.size() > kShown)
      text += "\n(" + std::to_string(lines_.size() - kShown) + " more entries could not be deleted.)";
    vcl::Screen::SetCursor(vcl::crDefault);
    vcl::MessageDlg(text, vcl::mtWarning, vcl::mbOK, 0);
  }

 private:
  std::vector<std::string> lines_;
};

// How one entry goes: to the desktop's trash, or for good, and the
// sentence its confirmation adds to say which.
struct DeleteWay {
  bool toTrash;
  std::string sentence;
};

DeleteWay WayFor(const std::string& F, bool forGood) {
  if (forGood) return {false, "Shift+Delete: it is deleted for good."};
  if (!MoveDeletedToTrash()) return {false, "It is deleted for good."};
  switch (dos::TrashFor(F)) {
    case dos::TrashPlace::Trash:
      return {true, "It is moved to the Trash."};
    case dos::TrashPlace::NoTrashOnDrive:
      return {false, "This drive has no Trash: it is deleted for good."};
    case dos::TrashPlace::NoTrashOnVolume:
      break;
  }
  return {false, "This volume has no Trash: it is deleted for good."};
}

// A question's text with the way's sentence on a line of its own (the
// line the text leaves empty, if any).
std::string WithSentence(const std::string& text, const DeleteWay& way) {
  return text + (!text.empty() && text.back() == '\r' ? "" : "\r") + way.sentence;
}

// Deletes a file or a tree, or moves it to the trash; a failure is kept
// for the report and the command goes on with the next entry. An entry
// that cannot go to the trash stays where it is.
void DeleteEntry(const std::string& F, bool isDirectory, const DeleteWay& way, DeleteFailures& failures) {
  try {
    if (way.toTrash)
      dos::MoveToTrash(F);
    else if (isDirectory)
      DeleteTree(F);
    else
      dos::System().DeleteFile(F);
  } catch (const dos::EInOutError& e) {
    failures.Add((way.toTrash ? "Cannot move " + F + " to the Trash" : "Cannot delete " + F), e);
  }
}

}  // namespace

void TForm1::Copy1Click() {
  CopyOrMove(*this, *CopyForm1, false);
}

void TForm1::Move1Click() {
  CopyOrMove(*this, *MoveForm1, true);
}

void TForm1::Delete1Click() { DeleteSelection(false); }

void TForm1::DeleteForGood1Click() { DeleteSelection(true); }

void TForm1::DeleteSelection(bool forGood) {
  const TFileIcon2* icon = ScrollPanel21->CurrentIcon();
  // While the name is being edited the Del key belongs to the edit.
  if (!icon || icon->Editing) return;
  // What is needed of the icon is taken now: it may be rebuilt meanwhile.
  const std::string P = icon->Path, names = icon->Names;
  const IconKindType kind = icon->Kind;
  const int numSelect = icon->NumSelect;
  const QPointer<QLabel> picture(icon->GetImage());
  const bool confirm = Preferences().ConfirmDelete;
  const auto ask = [&](const std::string& text, const DeleteWay& way, int mode) {
    return confirm ? AskConfirm("Delete", dos::ShownName(WithSentence(text, way)), mode, picture.data())
                   : int(vcl::mrYes);
  };
  const auto full = [&](const std::string& name) { return UpperFirst(P + name); };

  DeleteFailures failures;
  try {
    if (kind == ikDirectory) {
      // An entry without a name would stand for P itself: nothing is deleted.
      const std::string name = FirstName(names);
      const DeleteWay way = WayFor(full(name), forGood);
      if (!name.empty() && ask(full(name) + "?\r(Including All Sub-Directories)", way, cmOneItem) == vcl::mrYes)
        DeleteEntry(full(name), true, way, failures);
    } else if (kind == ikFile || kind == ikBlank) {
      const std::string name = dos::EntryToName(names);
      const DeleteWay way = WayFor(full(name), forGood);
      if (!name.empty() && ask(full(name) + "?", way, cmOneItem) == vcl::mrYes)
        DeleteEntry(full(name), false, way, failures);
    } else if (kind == ikMultiple) {
      vcl::Screen::SetCursor(vcl::crHourGlass);
      int last = vcl::mrNone;
      std::size_t cursor = 0;
      for (int i = 0; i < numSelect; ++i) {
        std::string entry;
        NextName(entry, names, cursor);
        if (last == vcl::mrCancel) continue;
        const std::string name = dos::EntryToName(entry);
        if (name.empty()) continue;
        const bool isDir = entry[0] == '[';
        const DeleteWay way = WayFor(full(name), forGood);
        if (confirm && last != vcl::mrAll) {
          vcl::Screen::SetCursor(vcl::crDefault);
          last = ask(full(name) + "?\r" + (isDir ? "(Including Any Sub-Directories)" : ""), way, cmSeveralItems);
        }
        if (last == vcl::mrNo || last == vcl::mrCancel) continue;
        vcl::Screen::SetCursor(vcl::crHourGlass);
        DeleteEntry(full(name), isDir, way, failures);
      }
      vcl::Screen::SetCursor(vcl::crDefault);
    }
  } catch (...) {
    vcl::Screen::SetCursor(vcl::crDefault);
    DirUpdate(this, P);
    throw;
  }
  // The list shows what was deleted and what stayed before the reasons are told.
  DirUpdate(this, P);
  failures.Report();
}
