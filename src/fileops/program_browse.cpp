#include "fileops/program_browse.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include "platform/dos/dos_system.h"
#include "platform/dos/program_file.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

namespace {

constexpr const char* kProgramsFilter = "Programs (*)";
constexpr const char* kAllFilesFilter = "All Files (*)";

// The dialog browses the host's own files: each is asked about by the DOS
// path a drive gives it.
bool IsProgram(const QFileInfo& info) {
  const std::string host = vcl::FromQ(info.absoluteFilePath());
  const std::optional<std::string> dosPath = dos::System().DosPathOfHost(host);
  return dosPath ? dos::IsProgramFile(*dosPath) : dos::HasProgramExtension(host);
}

// Hides what is not a program while the Programs filter is chosen: a name
// pattern cannot say "has execute permission".
class ProgramFilter : public QSortFilterProxyModel {
 public:
  bool programsOnly = true;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (!programsOnly) return true;
    const auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!files) return true;
    const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
    return info.isDir() || IsProgram(info);
  }
};

}  // namespace

std::optional<std::string> BrowseForProgram(QWidget* owner) {
  QFileDialog browse(owner, "Browse");
  browse.setObjectName("BrowseDlg");
  browse.setOption(QFileDialog::DontUseNativeDialog, true);
  browse.setOption(QFileDialog::ReadOnly, true);
  browse.setFileMode(QFileDialog::ExistingFile);
  browse.setNameFilters({kProgramsFilter, kAllFilesFilter});
  auto* filter = new ProgramFilter;
  browse.setProxyModel(filter);  // the dialog owns it from here
  QObject::connect(&browse, &QFileDialog::filterSelected, &browse, [filter](const QString& chosen) {
    filter->programsOnly = chosen == kProgramsFilter;
    filter->invalidate();
  });
  const int result = vcl::RunCommonDialog("BrowseDlg", &browse, [](QWidget* d) {
    return static_cast<QFileDialog*>(d)->exec() == QDialog::Accepted ? int(vcl::mrOk) : int(vcl::mrCancel);
  });
  if (result != vcl::mrOk || browse.selectedFiles().isEmpty()) return std::nullopt;
  return dos::System().DosPathOfHost(vcl::FromQ(browse.selectedFiles().front()));
}
