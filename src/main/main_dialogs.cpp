// The one place the program's dialogs are made: all of them at start,
// once, owned by the main window, and reused by every command after.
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
  // The start-up order of the forms after the main window. A dialog still
  // to come takes its place in it: the Format dialog after the
  // confirmation dialog, before the search results window; the
  // Copy Disk dialog after the Move dialog; the Volume
  // Label dialog after Confirmation Options; the disk copy and format
  // progress windows last.
  PropertiesForm = new TPropertiesForm(this);
  ViewAttributesForm = new TViewAttributesForm(this);
  CreateDirForm = new TCreateDirForm(this);
  RunDlg = new TRunDlg(this);
  YesToAllDialog = new TYesToAllDialog(this);
  SearchProgForm = new TSearchProgForm(this);
  SrchForm = new TSrchForm(this);
  DirBrowseDlg = new TDirBrowseDlg(this);
  CopyForm1 = new TCopyForm(this);
  MoveForm1 = new TMoveForm(this);
  AssocDlg = new TAssocDlg(this);
  ConfirmOptsForm = new TConfirmOptsForm(this);
  AboutBox = new TAboutBox(this);
}
