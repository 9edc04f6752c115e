// The File menu's File Search command: the search dialog, the results
// window, and the browse panel taken to the chosen result.
#include <QLineEdit>
#include <algorithm>

#include "fileops/file_helpers.h"
#include "icons/file_icon.h"
#include "main/main_window.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"
#include "search/search_dialog.h"
#include "search/search_progress_dialog.h"

namespace {

// The directory a search starts from for the current icon: a selected
// directory itself, a drive's root, else the directory of the selection.
std::string StartDirectoryOf(const TFileIcon2& icon) {
  std::string p = icon.Path;
  if (!p.empty()) p[0] = dos::UpperAscii(p.substr(0, 1))[0];
  switch (icon.Kind) {
    case ikDirectory: return p + dos::EntryToName(icon.Names);
    case ikDrive: return dos::UpperAscii(icon.Names.substr(0, 2)) + "\\";
    default:
      if (p.size() > 3 && p.back() == '\\') p.pop_back();
      return p;
  }
}

}  // namespace

void TForm1::FileSearch1Click() {
  const TFileIcon2* icon = ScrollPanel21->CurrentIcon();
  if (!icon) return;
  // The search moves the current directory; a cancelled one puts back this.
  const std::string restore = dos::System().CurrentDirectory();
  SrchForm->StartDirEdit->setText(vcl::ToQ(StartDirectoryOf(*icon)));
  if (vcl::ShowModal(*SrchForm) != vcl::mrOk) return;
  if (vcl::ShowModal(*SearchProgForm) != vcl::mrOk) {
    dos::ChDir(restore);
    return;
  }
  GoToSearchResult(SearchProgForm->SelectedResult());
}

void TForm1::GoToSearchResult(const std::string& Found) {
  if (Found.empty()) return;
  const std::size_t cut = Found.find_last_of('\\');
  if (cut == std::string::npos) return;
  const std::string dir = Found.substr(0, cut + 1), name = Found.substr(cut + 1);
  if (dir.size() <= 3 && name.empty()) {
    // A drive's root itself: the drive is selected in the drive list.
    BrowsePanel1->GoTo(dir.substr(0, 2), " ", 1, 1, -1, true, false);
    return;
  }
  const int level = 1 + int(std::count(dir.begin(), dir.end(), '\\'));
  BrowsePanel1->GoTo(dir, dos::NameToEntry(name, DirectoryExists(Found)) + " ", 1, level, -1, true, false);
}
