/*
 * Lays out the selected path as a row of icons and keeps that row in step with a horizontal scroll
 * bar. ShowPath splits the path and fills the icons from left to right through SetIcon, which
 * creates them on first use, and then sets up the bar. FirstIndex is the shared offset: IconLeft
 * and ArrowLeft subtract it, so it has to change before icons are placed. Bar actions arrive in
 * Scrolled, which shifts FirstIndex and the row together and then reports to OnScroll.
 */
#include "icons/path_panel.h"

#include <QBitmap>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "fileops/file_helpers.h"
#include "icons/file_icon.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/look.h"
#include "settings/preferences.h"

namespace {

constexpr int kArrowTop = 28, kArrowWidth = 8, kArrowHeight = 10;

QPixmap Faded(const QPixmap& source) {
  QPixmap out(source.size());
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setOpacity(0.35);
  p.drawPixmap(0, 0, source);
  return out;
}

// The arrow image: the bitmap on silver, its pure blue pixels let through.
QPixmap ArrowPicture(const QPixmap& bitmap) {
  QPixmap arrow = bitmap;
  arrow.setMask(bitmap.createMaskFromColor(QColor(0, 0, 255)));
  QPixmap out(kArrowWidth, kArrowHeight);
  out.fill(vcl::clSilver());
  QPainter p(&out);
  p.drawPixmap(0, 0, arrow);
  return out;
}

}  // namespace

TScrollPanel2::TScrollPanel2(QWidget* owner) : vcl::TPanel(owner) {
  using vcl::Picture;
  SetBevelOuter(bvLowered);
  SetBevelWidth(2);
  DriveIco = vcl::StockPixmap(Picture::HardDisk, 32);
  FloppyIco = vcl::StockPixmap(Picture::Floppy, 32);
  CDROMIco = vcl::StockPixmap(Picture::CDROM, 32);
  NetDriveIco = vcl::StockPixmap(Picture::NetDrive, 32);
  DirIco = vcl::StockPixmap(Picture::Folder, 32);
  WorldIco = vcl::StockPixmap(Picture::Home, 32);
  MultiIco = vcl::StockPixmap(Picture::Multiple, 32);
  UnknIco = vcl::StockPixmap(Picture::Unknown, 32);
  ExeIco = vcl::StockPixmap(Picture::Executable, 32);
  GhostIco = Faded(UnknIco);
  OpenDirIco = vcl::StockPixmap(Picture::OpenFolder, 32);
  OpenHDriveIco = DriveIco;
  OpenFloppyIco = FloppyIco;
  OpenNetDriveIco = NetDriveIco;
  ArrowBMP = vcl::StockPixmap(Picture::Arrow, 10);
  // Comes last because Loaded hands the pictures set above to the icons. Called from a
  // constructor, the virtual call runs this class's own version, not an override.
  Loaded();
}

TScrollPanel2::~TScrollPanel2() = default;

void TScrollPanel2::SetPictureTable() const {
  // The pictures go over by position, with UnknIco in both third and sixth place, so an entry
  // added in the middle would shift those after it.
  TFileIcon2::SetPictureTable({DriveIco, DirIco, UnknIco, WorldIco, MultiIco, UnknIco, ExeIco, GhostIco, FloppyIco,
                               CDROMIco, NetDriveIco, OpenDirIco, OpenHDriveIco, OpenFloppyIco, OpenNetDriveIco});
}

void TScrollPanel2::Loaded() {
  SetPictureTable();
  auto* home = new TFileIcon2(this);
  home->SetContents("", "", 1, ikHome, "Home ");
  home->setGeometry(25, IconTop, IconWidth, IconHeight);
  home->show();
  icons_.assign(1, home);
  arrows_.assign(1, nullptr);
  current_ = home;
  resize(width(), PanelHeight);
  IconCount = 1;
  FirstIndex = 0;
  LastPos = 0;
  ScrollBar = new QScrollBar(Qt::Horizontal, this);
  ScrollBar->setRange(0, 0);
  ScrollBar->setSingleStep(1);
  ScrollBar->setPageStep(1);
  // The row moves when the thumb is released, not while it is dragged.
  ScrollBar->setTracking(false);
  ScrollBar->hide();
  PlaceScrollBar();
  // Qt has moved the slider position (clamped) when these arrive; the
  // value is still the old one.
  connect(ScrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
    // After this signal Qt copies the slider position into the value, so Scrolled has to leave
    // both at the position it settled on.
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: Scrolled(scLineUp, ScrollBar->sliderPosition()); break;
      case QAbstractSlider::SliderSingleStepAdd: Scrolled(scLineDown, ScrollBar->sliderPosition()); break;
      case QAbstractSlider::SliderPageStepSub: Scrolled(scPageUp, ScrollBar->sliderPosition()); break;
      case QAbstractSlider::SliderPageStepAdd: Scrolled(scPageDown, ScrollBar->sliderPosition()); break;
      default: break;  // thumb tracking, top and bottom move nothing
    }
  });
  connect(ScrollBar, &QScrollBar::sliderReleased, this,
          [this] { Scrolled(scPosition, ScrollBar->sliderPosition()); });
}

TFileIcon2* TScrollPanel2::Icon(int i) const {
  return i >= 1 && i <= int(icons_.size()) ? icons_[std::size_t(i - 1)] : nullptr;
}

QLabel* TScrollPanel2::Arrow(int i) const {
  return i >= 1 && i <= int(arrows_.size()) ? arrows_[std::size_t(i - 1)] : nullptr;
}

// With FirstIndex 0, icon 1 starts at 154 - 76 - 50 = 28 and icon 2 at 182; with FirstIndex 1,
// icon 2 moves to 28 and icon 1 to -126, out of sight.
int TScrollPanel2::IconLeft(int i) const { return IconStep * (i - FirstIndex) - 76 - IconHalfWidth; }

int TScrollPanel2::ArrowLeft(int i) const { return IconStep * (i - 1 - FirstIndex) + 2; }

void TScrollPanel2::PlaceScrollBar() {
  const int b = BevelWidth();
  const int h = ScrollBar->sizeHint().height();
  ScrollBar->setGeometry(b, height() - b - h, std::max(0, width() - 2 * b), h);
}

void TScrollPanel2::resizeEvent(QResizeEvent* event) {
  vcl::TPanel::resizeEvent(event);
  if (ScrollBar) PlaceScrollBar();
}

void TScrollPanel2::SetBarRange(int maximum, int position) {
  ScrollBar->setRange(0, std::max(0, maximum));
  ScrollBar->setSliderPosition(position);
  ScrollBar->setValue(position);
}

void TScrollPanel2::SetIcon(int i, const std::string& Path, const std::string& MultiString, int NumSelect,
                            IconKindType Kind) {
  TFileIcon2* icon = Icon(i);
  // Icons created here get the click handler. Home already exists from Loaded, so it takes the
  // other branch and stays without one.
  if (!icon) {
    icon = new TFileIcon2(this);
    icon->setGeometry(IconLeft(i), IconTop, IconWidth, IconHeight);
    icon->OnDirUpdate = [this](QObject*, const std::string& dir) { IconDirUpdated(dir); };
    icon->OnClick = [this](QObject* sender) { IconClicked(sender); };
    if (int(icons_.size()) < i) icons_.resize(std::size_t(i), nullptr);
    icons_[std::size_t(i - 1)] = icon;
  } else {
    icon->move(IconLeft(i), IconTop);
  }
  if (NumSelect != 0) {
    icon->SetContents(Path, MultiString, NumSelect, Kind, "");
    icon->show();
    // The last icon filled with a non-zero NumSelect stays current. ShowPath fills from left to
    // right, so that is the selection; the place-holder, filled later with 0, does not take over.
    current_ = icon;
    if (i != 1) PlaceArrow(i);
  } else {
    icon->SetContents(Path, MultiString, 0, Kind, " ");
    icon->hide();
    if (i != 1) {
      PlaceArrow(i);
      // PlaceArrow ends by showing the arrow, so it can only be hidden afterwards.
      arrows_[std::size_t(i - 1)]->hide();
    }
  }
}

void TScrollPanel2::PlaceArrow(int i) {
  if (int(arrows_.size()) < i) arrows_.resize(std::size_t(i), nullptr);
  QLabel*& arrow = arrows_[std::size_t(i - 1)];
  if (!arrow) {
    arrow = new QLabel(this);
    arrow->setPixmap(ArrowPicture(ArrowBMP));
    arrow->setGeometry(ArrowLeft(i), kArrowTop, kArrowWidth, kArrowHeight);
  } else {
    arrow->move(ArrowLeft(i), kArrowTop);
  }
  arrow->show();
}

void TScrollPanel2::HideIcons(int From, int To) {
  for (int i = std::max(From, 1); i <= To; ++i) {
    if (TFileIcon2* icon = Icon(i)) icon->hide();
    if (QLabel* arrow = Arrow(i)) arrow->hide();
  }
}

void TScrollPanel2::PlaceRow() {
  for (int i = 1; i <= int(icons_.size()); ++i) {
    if (TFileIcon2* icon = Icon(i)) icon->move(IconLeft(i), IconTop);
    if (QLabel* arrow = Arrow(i)) arrow->move(ArrowLeft(i), kArrowTop);
  }
}

void TScrollPanel2::ShowPath(const std::string& NewPathName, const std::string& MultiString, int NumSelect,
                             int newLeft, IconKindType SelectType, int PathLength) {
  const std::string p = dos::WithoutBackslash(NewPathName);
  if (DirectoryExists(p)) dos::ChDir(p);
  // Set before the first SetIcon, which places each icon relative to it.
  FirstIndex = newLeft;
  SetIcon(1, "", "", 1, ikHome);
  Icon(1)->SetRenameAllowed(false);
  const std::string drive = dos::UpperAscii(NewPathName.substr(0, 2));
  SetIcon(2, "", drive, 1, ikDrive);
  Icon(2)->SetRenameAllowed(false);
  if (PathLength > 1) {
    std::string cur = drive + "\\";
    std::string rest = NewPathName.size() > 3 ? NewPathName.substr(3) : std::string();
    for (int i = 3; i <= PathLength; ++i) {
      const std::size_t slash = rest.find('\\');
      const std::string name = rest.substr(0, slash);
      SetIcon(i, cur, dos::NameToEntry(name, true) + " ", 1, ikDirectory);
      Icon(i)->SetRenameAllowed(false);
      rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
      cur += name + "\\";
    }
    SetIcon(PathLength + 1, NewPathName, MultiString, NumSelect, SelectType);
    Icon(PathLength + 1)->SetRenameAllowed(true);
  }
  // IconCount still holds the previous row's length here, which tells how far old icons reach, so
  // it is updated only afterwards.
  HideIcons(PathLength + 2, IconCount);
  IconCount = PathLength + 1;
  if (Preferences().ShowDetails && SelectType == ikDirectory) {
    SetIcon(PathLength + 2, NewPathName, "", 0, ikBlank);
    // Counting the place-holder adds its column to the scroll range: four icons plus it, with
    // VisibleCount 4, bring up the bar with a range of 0 to 1.
    ++IconCount;
  }
  if (newLeft > 0 || VisibleCount < IconCount) {
    // newLeft may lie beyond the usual end: with 6 icons, 4 visible and newLeft 3 the maximum is
    // 3, not 2, or the bar's position would be clamped away from FirstIndex.
    SetBarRange(std::max(IconCount - VisibleCount, newLeft), newLeft);
    ScrollBar->show();
  } else {
    ScrollBar->hide();
  }
  LastPos = ScrollBar->value();
  update();
}

void TScrollPanel2::SetRowWidth(int Width) {
  resize(Width, height());
  VisibleCount = Width / 152;
  if (FirstIndex > 0 || IconCount > VisibleCount) {
    // A wider panel can leave the row scrolled further than it now needs. With FirstIndex 3, 4
    // visible and 6 icons, a maximum of 6 - 4 = 2 would clamp the bar below FirstIndex, so the
    // range ends at 3 instead.
    if (FirstIndex > 0 && FirstIndex + VisibleCount > IconCount)
      SetBarRange(FirstIndex, FirstIndex);
    else if (FirstIndex > 0)
      SetBarRange(IconCount - VisibleCount, FirstIndex);
    else
      SetBarRange(IconCount - VisibleCount, 0);
    ScrollBar->show();
  } else {
    ScrollBar->hide();
  }
  LastPos = ScrollBar->value();
}

void TScrollPanel2::Scrolled(TScrollCode code, int scrollPos) {
  const int position = ScrollBar->value();
  int newPosition = position;
  // Near the end of the row the bar's range shrinks as the row moves back,
  // so the last icon never leaves room for nothing at the right.
  auto shrinkTo = [&](int maximum) {
    SetBarRange(maximum, maximum);
    if (maximum <= 0) ScrollBar->hide();
    newPosition = maximum;
  };
  switch (code) {
    case scLineUp:
      if (position > ScrollBar->minimum()) {
        --FirstIndex;
        // Take 6 icons, 4 visible, FirstIndex and maximum 3. A step back gives FirstIndex 2 and 6
        // - 2 - 1 = 3, below 4, so the range shrinks to 2. The next step gives 4, which is not
        // below 4, and only the position moves.
        if (IconCount - FirstIndex - 1 < VisibleCount)
          shrinkTo(ScrollBar->maximum() - 1);
        else
          newPosition = position - 1;
      }
      break;
    case scLineDown:
      if (position < ScrollBar->maximum()) {
        ++FirstIndex;
        newPosition = position + 1;
      }
      break;
    case scPageUp:
      // LastPos is the position FirstIndex already accounts for, so just the difference is added.
      FirstIndex += scrollPos - LastPos;
      if (IconCount - FirstIndex - 1 < VisibleCount)
        shrinkTo(ScrollBar->maximum() - LastPos + scrollPos);
      else
        newPosition = scrollPos;
      break;
    case scPageDown:
    case scPosition:
      FirstIndex += scrollPos - LastPos;
      newPosition = scrollPos;
      break;
    default: return;
  }
  PlaceRow();
  ScrollBar->setSliderPosition(newPosition);
  ScrollBar->setValue(newPosition);
  // Read back from the bar, because setValue clamps to the range.
  LastPos = ScrollBar->value();
  update();
  if (OnScroll) OnScroll(this, code, scrollPos);
}

void TScrollPanel2::IconClicked(QObject* Sender) {
  auto* icon = qobject_cast<TFileIcon2*>(Sender);
  if (OnIconClick && icon) OnIconClick(Sender, icon->GetPath(), icon->GetNames());
}

void TScrollPanel2::IconDirUpdated(const std::string& Dir) {
  if (OnDirUpdate) OnDirUpdate(this, Dir);
}
