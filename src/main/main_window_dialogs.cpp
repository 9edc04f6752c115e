// The one place the program's dialogs are made: all of them at start,
// once, owned by the main window, and reused by every command after.
#include "disk_dialogs/copy_disk_dialog.h"
#include "disk_dialogs/format_dialog.h"
#include "disk_dialogs/insert_disk_dialog.h"
#include "disk_dialogs/new_disk_image_dialog.h"
#include "disk_dialogs/volume_label_dialog.h"
#include "fileops/associate_dialog.h"
#include "fileops/confirm_options_dialog.h"
#include "fileops/create_directory_dialog.h"
#include "fileops/properties_dialog.h"
#include "fileops/run_dialog.h"
#include "fileops/view_attributes_dialog.h"
#include "fileops/yes_to_all_dialog.h"
#include "main/about_box.h"
#include "main/copy_dialog.h"
#include "main/directory_browse_dialog.h"
#include "main/main_window.h"
#include "main/move_dialog.h"
#include "search/search_dialog.h"
#include "search/search_progress_dialog.h"

void TForm1::CreateDialogs() {
  // The start-up order of the forms after the main window; the Insert Disk
  // Image and Eject Disk dialogs, which came later, are made last.
  PropertiesForm = new TPropertiesForm(this);
  ViewAttributesForm = new TViewAttributesForm(this);
  CreateDirForm = new TCreateDirForm(this);
  RunDlg = new TRunDlg(this);
  YesToAllDialog = new TYesToAllDialog(this);
  FormatForm = new TFormatForm(this);
  SearchProgForm = new TSearchProgForm(this);
  SrchForm = new TSrchForm(this);
  DirBrowseDlg = new TDirBrowseDlg(this);
  SrchForm->BrowseForDirectory = BrowseForDirectory;
  CopyForm1 = new TCopyForm(this);
  MoveForm1 = new TMoveForm(this);
  AssocDlg = new TAssocDlg(this);
  CopyDiskForm = new TCopyDiskForm(this);
  ConfirmOptsForm = new TConfirmOptsForm(this);
  VolumeLabelForm = new TVolumeLabelForm(this);
  AboutBox = new TAboutBox(this);
  DiskProgForm = new TDiskProgForm(this);
  FormatProgForm = new TFormatProgForm(this);
  InsertDiskForm = new TDiskSlotForm(this, TDiskSlotForm::Insert);
  EjectDiskForm = new TDiskSlotForm(this, TDiskSlotForm::Eject);
  NewDiskImageForm = new TNewDiskImageForm(this);
}
