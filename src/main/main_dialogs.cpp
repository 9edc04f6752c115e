// The one place the program's dialogs are made: all of them at start,
// once, owned by the main window, and reused by every command after.
#include "disk/Copydisk.h"
#include "disk/Format1.h"
#include "disk/InsertDisk.h"
#include "disk/VolForm.h"
#include "fileops/Assoc.h"
#include "fileops/ConfForm.h"
#include "fileops/CreatDir.h"
#include "fileops/PropForm.h"
#include "fileops/Run.h"
#include "fileops/ViewAttr.h"
#include "fileops/YesToAll.h"
#include "main/About.h"
#include "main/CopyForm.h"
#include "main/DirBrows.h"
#include "main/Main4.h"
#include "main/MoveForm.h"
#include "search/Search.h"
#include "search/SrchProg.h"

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
}
