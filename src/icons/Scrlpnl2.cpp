/*
 * Keeps a row of icons and its scroll bar in step with the path being browsed. ShowPath sets how
 * many icons there are and which comes first, SetRowWidth how many fit, and both derive the bar's
 * range from that. The user's moves of the bar arrive in Scrolled, which shifts FirstIndex and
 * then reports it through OnScroll. LastPos remembers the bar's position after the last change, as
 * the base for measuring the next move.
 */
#include "icons/Scrlpnl2.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "fileops/Filehelp.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/look.h"
#include "settings/Prefs.h"

namespace {

QPixmap Faded(const QPixmap& source) {
  QPixmap out(source.size());
  // A new pixmap has undefined contents, so it is cleared before the half-transparent picture is
  // drawn over it.
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setOpacity(0.35);
  p.drawPixmap(0, 0, source);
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
  // Creates the scroll bar that ShowPath and SetRowWidth use without a null check.
  Loaded();
}

TScrollPanel2::~TScrollPanel2() = default;

void TScrollPanel2::Loaded() {
  resize(width(), 84);
  IconCount = 1;
  FirstIndex = 0;
  LastPos = 0;
  ScrollBar = new QScrollBar(Qt::Horizontal, this);
  ScrollBar->setRange(0, 0);
  ScrollBar->setSingleStep(1);
  ScrollBar->setPageStep(1);
  ScrollBar->hide();
  PlaceScrollBar();
  // Qt emits this signal before the value changes, so value() is still the old position and the
  // targets are counted from it.
  connect(ScrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
    if (handling_) return;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: Scrolled(scLineUp, ScrollBar->value() - 1); break;
      case QAbstractSlider::SliderSingleStepAdd: Scrolled(scLineDown, ScrollBar->value() + 1); break;
      case QAbstractSlider::SliderPageStepSub: Scrolled(scPageUp, std::max(0, ScrollBar->value() - 1)); break;
      case QAbstractSlider::SliderPageStepAdd:
        Scrolled(scPageDown, std::min(ScrollBar->maximum(), ScrollBar->value() + 1));
        break;
      default: break;  // thumb tracking moves nothing until it is released
    }
  });
  connect(ScrollBar, &QScrollBar::sliderReleased, this,
          [this] { Scrolled(scPosition, ScrollBar->sliderPosition()); });
}

void TScrollPanel2::PlaceScrollBar() {
  const int b = BevelWidth();
  const int h = ScrollBar->sizeHint().height();
  ScrollBar->setGeometry(b, height() - b - h, std::max(0, width() - 2 * b), h);
}

void TScrollPanel2::resizeEvent(QResizeEvent* event) {
  vcl::TPanel::resizeEvent(event);
  // The resize in Loaded comes before the bar exists, hence the test.
  if (ScrollBar) PlaceScrollBar();
}

void TScrollPanel2::SetBarRange(int maximum, int position) {
  // Stops the bar's action handler from taking these changes for the user's.
  handling_ = true;
  ScrollBar->setRange(0, std::max(0, maximum));
  ScrollBar->setValue(position);
  ScrollBar->setSliderPosition(position);
  handling_ = false;
}

void TScrollPanel2::ShowPath(const std::string& NewPathName, const std::string& MultiString, int NumSelect,
                             int newLeft, IconKindType SelectType, int PathLength) {
  std::string p = NewPathName;
  // "C:\DOS\" loses its last backslash, while a root such as "C:\" needs it and keeps it.
  if (p.size() > 3 && p.back() == '\\') p.pop_back();
  if (DirectoryExists(p)) dos::ChDir(p);
  FirstIndex = newLeft;
  IconCount = PathLength + 1;
  if (Preference && Preference->ShowDetails && SelectType == ikDirectory) ++IconCount;
  if (newLeft > 0 || VisibleCount < IconCount) {
    // The range reaches at least to newLeft: with 7 icons and 4 visible it would end at 3, and a
    // newLeft of 5 would be clamped.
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
    // The row may stand further right than its icons need. The range then ends at the present
    // position, so a new width does not move the row.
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
  switch (code) {
    case scLineUp:
      if (position <= ScrollBar->minimum()) return;
      --FirstIndex;
      // Moving back from beyond the normal end also shortens the range. With 5 icons, 4 visible
      // and FirstIndex 3, the maximum goes from 3 to 2 and then to 1, the normal end, after which
      // only the position moves.
      if (IconCount - FirstIndex - 1 < VisibleCount) {
        const int maximum = ScrollBar->maximum() - 1;
        SetBarRange(maximum, maximum);
        if (maximum <= 0) ScrollBar->hide();
        newPosition = maximum;
      } else {
        newPosition = position - 1;
      }
      break;
    case scLineDown:
      if (position >= ScrollBar->maximum()) return;
      ++FirstIndex;
      newPosition = position + 1;
      break;
    case scPageUp:
      // Measured from LastPos, since the bar's own value may already have moved.
      FirstIndex += scrollPos - LastPos;
      if (IconCount - FirstIndex - 1 < VisibleCount) {
        const int maximum = ScrollBar->maximum() - LastPos + scrollPos;
        SetBarRange(maximum, maximum);
        if (maximum <= 0) ScrollBar->hide();
        newPosition = maximum;
      } else {
        newPosition = scrollPos;
      }
      break;
    case scPageDown:
      FirstIndex += scrollPos - LastPos;
      newPosition = scrollPos;
      break;
    case scPosition:
      // While the thumb is dragged the bar's value can follow it, so only LastPos still tells
      // where the row stood.
      FirstIndex += scrollPos - LastPos;
      newPosition = scrollPos;
      break;
    default: return;
  }
  handling_ = true;
  ScrollBar->setSliderPosition(newPosition);
  ScrollBar->setValue(newPosition);
  handling_ = false;
  LastPos = ScrollBar->value();
  update();
  // The handler runs last, when the bar and LastPos are settled, and gets a copy of the index.
  int first = FirstIndex;
  if (OnScroll) OnScroll(this, code, first);
}
