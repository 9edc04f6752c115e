/*
 * Fills a non-modal window with the name, date, size, path and attributes of an icon's selection.
 * ShowProperties comes first: it stores the path, names, count, kind and attributes from which
 * both button handlers work. The size of a single file is shown at once, while that of a
 * directory, a drive or several items waits for the Size button, because it can mean walking whole
 * trees. OK writes changed attributes back for a single file or directory and hides the window,
 * which can then be filled again.
 */
#include "fileops/properties_dialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "disk/drive_facts.h"
#include "fileops/file_copy.h"
#include "fileops/file_helpers.h"
#include "platform/dos/attributes.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt_strings.h"

// Becomes null by itself when the form is deleted, so test it before use.
QPointer<TPropertiesForm> PropertiesForm;

namespace {

std::string BytesText(std::int64_t n) {
  // The sign is added after grouping, because InsertThousands would count it as a digit and turn
  // "-123" into "-,123".
  const std::string digits = n < 0 ? "-" + InsertThousands(std::to_string(-n)) : InsertThousands(std::to_string(n));
  return digits + " bytes";
}

QLabel* Caption(QWidget* parent, const char* text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->move(x, y);
  l->adjustSize();
  return l;
}

// The directory the item lies in. The path panel's drive icon carries no
// path: a drive lies in its own root.
std::string ShownPath(const TIconEntries& icon) {
  // A colon as the second character marks a drive entry: an empty path with "C:" is shown as
  // "C:\".
  const bool drive = icon.NumSelect == 1 && icon.Names.size() >= 2 && icon.Names[1] == ':';
  if (!icon.Path.empty() || !drive) return icon.Path;
  return icon.Names.substr(0, 2) + "\\";
}

}  // namespace

std::int64_t DirTreeSize(const std::string& Name) {
  if (Name == "." || Name == "..") return 0;
  // A names-list entry in brackets is turned into its name first; a plain name goes to the walk as
  // it is.
  return TreeSize(!Name.empty() && Name[0] == '[' ? dos::EntryToName(Name) : Name);
}

std::string DateText(const std::string& FileName) {
  dos::TDateTime t = FileDateTime(FileName);
  QDateTime when;
  // A value of 0 means no date was found; the first day of the DOS calendar stands in for it.
  if (t == 0) {
    when = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
  } else {
    // The whole part counts days from 30 December 1899 and the fraction is the time of day,
    // rounded to a millisecond: 2.5 gives 1 January 1900, 12:00.
    const qint64 days = qint64(t);
    const qint64 ms = qint64((t - double(days)) * 86400000.0 + 0.5);
    when = QDateTime(QDate(1899, 12, 30).addDays(days), QTime(0, 0).addMSecs(int(ms)));
  }
  const QLocale locale;
  QString text = locale.toString(when.date(), QLocale::ShortFormat);
  // Midnight is taken as no time, so only the date appears.
  if (when.time() != QTime(0, 0)) text += " " + locale.toString(when.time(), QLocale::LongFormat);
  return vcl::FromQ(text);
}

TPropertiesForm::TPropertiesForm(QWidget* parent)
    : vcl::Form(parent, "PropertiesForm", "Properties", {380, 230}, Qt::WindowMinimizeButtonHint) {
  IconImage = new QLabel(this);
  IconImage->setGeometry(12, 12, 32, 32);
  Caption(this, "Name:", 60, 12);
  FileName = new QLabel(this);
  FileName->setTextFormat(Qt::PlainText);  // a file name is never markup
  FileName->setGeometry(120, 12, 250, 16);
  Caption(this, "Date:", 60, 36);
  ChangeDate = new QLabel(this);
  ChangeDate->setGeometry(120, 36, 250, 16);
  // This button doubles as the caption of the size line.
  CalcSizeButton = AddButton(vcl::ButtonKind::Custom, {56, 58, 56, 24}, [this] { CalcSizeButtonClick(); }, "Size:");
  Size = new QLabel(this);
  Size->setGeometry(120, 62, 250, 16);
  Caption(this, "Path:", 60, 90);
  FilePathName = new vcl::PathLabel(this);
  FilePathName->setGeometry(120, 90, 250, 16);
  auto* group = new QGroupBox("Attributes", this);
  group->setGeometry(12, 116, 250, 104);
  ReadOnly = new QCheckBox("&ReadOnly", group);
  ReadOnly->setGeometry(12, 22, 110, 20);
  Archive = new QCheckBox("&Archive", group);
  Archive->setGeometry(12, 48, 110, 20);
  System = new QCheckBox("&System", group);
  System->setGeometry(128, 22, 110, 20);
  Hidden = new QCheckBox("&Hidden", group);
  Hidden->setGeometry(128, 48, 110, 20);
  OKButton = AddButton(vcl::ButtonKind::OK, {}, [this] { OKButtonClick(); });
  // The window is not modal: Cancel's result only closes it.
  CancelButton = AddButton(vcl::ButtonKind::Cancel, {});
  PlaceButtons({OKButton, CancelButton}, {276, 126}, {92, 27}, {0, 36});
  DriveInfo = new QLabel(this);
  DriveInfo->setObjectName("DriveInfo");
  DriveInfo->setTextFormat(Qt::PlainText);  // image paths are never markup
  DriveInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  DriveInfo->hide();
}

void TPropertiesForm::ShowDriveInfo(const std::vector<std::string>& lines) {
  constexpr int kTop = 230, kLineHeight = 16;
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  DriveInfo->setText(vcl::ToQ(text));
  DriveInfo->setVisible(!lines.empty());
  // The text must be set before its height is asked for. Three lines take at least 48, which makes
  // the window 230 + 48 + 10 = 288 high; no lines bring it back to 230.
  const int height = lines.empty() ? 0 : DriveInfo->sizeHint().height();
  DriveInfo->setGeometry(12, kTop, 356, std::max(height, int(lines.size()) * kLineHeight));
  SetClientSize(380, lines.empty() ? kTop : kTop + DriveInfo->height() + 10);
}

void TPropertiesForm::SetBoxes(bool enabled, std::uint16_t attr) {
  for (const auto& [box, bit] : Boxes()) {
    box->setEnabled(enabled);
    // A disabled box is also cleared, so it never shows the attributes of an earlier item.
    box->setChecked(enabled && (attr & bit));
  }
}

void TPropertiesForm::ShowProperties(const TIconEntries& icon, const QPixmap& Picture) {
  // The window is reused, so the kind, the drive lines and the button are reset before the new
  // item is looked at; the branches below set only what differs.
  IsDir = false;
  IsDrive = false;
  ShowDriveInfo({});
  CalcSizeButton->setEnabled(true);
  IconImage->setPixmap(Picture);
  path_ = icon.Path;
  SelectedCount = icon.NumSelect;
  NameList = icon.Names;
  FilePathName->SetPath(vcl::ToQ(dos::ShownName(dos::UpperDriveLetter(ShownPath(icon)))));
  // Several items have no common date or attributes. Their size can still be asked for with the
  // button, which stays enabled.
  if (SelectedCount != 1) {
    FileName->setText(vcl::ToQ(std::to_string(SelectedCount) + " Items"));
    Size->clear();
    ChangeDate->clear();
    SetBoxes(false, 0);
    return;
  }
  std::string entry = NameList;
  // A names list may end with a space, which is not part of the entry.
  if (!entry.empty() && entry.back() == ' ') entry.pop_back();
  IsDrive = entry.size() >= 2 && entry[1] == ':';
  if (IsDrive || (!entry.empty() && entry[0] == '[')) {
    // Set for drives as well, so code that must tell them apart has to test IsDrive.
    IsDir = true;
    const std::string name = IsDrive ? entry : dos::EntryToName(entry);
    FileName->setText(vcl::ToQ(dos::ShownName(name)));
    ChangeDate->setText(IsDrive ? QString() : vcl::ToQ(DateText(path_ + name)));
    Size->clear();
    if (IsDrive) {
      SetBoxes(false, 0);
      ShowDriveInfo(DriveFactLines(FactsOfDrive(dos::DriveIndexOf(entry))));
    } else {
      // Cleared first, so that a failed read leaves 0 and not the attributes of the item shown
      // before.
      Attr = 0;
      try {
        Attr = dos::System().GetAttr(path_ + name);
      } catch (const dos::EInOutError&) {
      }
      SetBoxes(true, Attr);
    }
    return;
  }
  const std::string name = dos::EntryToName(entry);
  Size->setText(vcl::ToQ(BytesText(GetFileSize(path_ + name))));
  // The size is already on show, so there is nothing left to calculate.
  CalcSizeButton->setEnabled(false);
  ChangeDate->setText(vcl::ToQ(DateText(path_ + name)));
  Attr = 0;
  try {
    Attr = dos::System().GetAttr(path_ + name);
  } catch (const dos::EInOutError&) {
  }
  SetBoxes(true, Attr);
  FileName->setText(vcl::ToQ(dos::ShownName(name)));
}

void TPropertiesForm::CalcSizeButtonClick() {
  Size->setText("Calculating...");
  // Painted at once, because the calculation keeps the event loop from running until it is done.
  Size->repaint();
  vcl::Screen::SetCursor(vcl::crHourGlass);
  // Puts the cursor back on every way out, also when an error leaves this handler.
  struct Restore {
    ~Restore() { vcl::Screen::SetCursor(vcl::crDefault); }
  } restore;
  std::int64_t total = 0;
  if (IsDrive) {
    // The disk calls count drives from 1 and DriveIndexOf from 0, so C: is index 2 and drive 3.
    // The result is the space in use, or 0 when either figure cannot be had.
    const int drive = dos::DriveIndexOf(NameList) + 1;
    const std::int64_t size = dos::System().DiskSize(drive), free = dos::System().DiskFree(drive);
    total = size >= 0 && free >= 0 ? size - free : 0;
  } else {
    // Names are found in the directory shown; the walk comes back to it.
    const std::string remembered = dos::GetDir(0);
    // Returns to the remembered directory even after an error. Its own error is swallowed because
    // an exception leaving a destructor would end the program. It keeps only a reference, so the
    // remembered string must be declared before it.
    struct ComeBack {
      const std::string& dir;
      ~ComeBack() {
        try {
          dos::ChDir(dir);
        } catch (const dos::EInOutError&) {
        }
      }
    } comeBack{remembered};
    if (!path_.empty()) dos::ChDir(path_);
    std::size_t cursor = 0;
    std::string entry;
    try {
      for (int i = 0; i < SelectedCount; ++i) {
        NextName(entry, NameList, cursor);
        // Directories are walked by bare name, which relies on the change of directory above;
        // files are asked for by full path.
        if (!entry.empty() && entry[0] == '[')
          total += DirTreeSize(entry);
        else
          total += GetFileSize(path_ + dos::EntryToName(entry));
      }
    } catch (...) {
      // A directory that cannot be read has no size to show: the error is
      // reported instead of a total that leaves it out.
      Size->clear();
      throw;
    }
  }
  Size->setText(vcl::ToQ(BytesText(total)));
}

void TPropertiesForm::OKButtonClick() {
  // Starting from the attributes read earlier keeps the bits that have no box. With 0x21, clearing
  // ReadOnly gives 0x20.
  std::uint16_t attr = Attr;
  for (const auto& [box, bit] : Boxes()) attr = box->isChecked() ? (attr | bit) : (attr & ~bit);
  if (SelectedCount == 1 && !IsDrive && attr != Attr) {
    std::string entry = NameList;
    if (!entry.empty() && entry.back() == ' ') entry.pop_back();
    const std::string name = dos::EntryToName(entry);
    try {
      // The directory bit is taken out because DOS does not accept it in a call that sets
      // attributes.
      dos::System().SetAttr(path_ + name, std::uint8_t(IsDir ? (attr & ~dos::faDirectory) : attr));
      // Reached only when the write succeeded, so Attr keeps matching the last known state of the
      // entry.
      Attr = attr;
    } catch (const dos::EInOutError&) {
    }
  }
  hide();
}
