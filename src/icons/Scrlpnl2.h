#pragma once
#include <QPixmap>
#include <string>

#include "browse/Bropanel.h"
#include "icons/icon_events.h"
#include "platform/vcl/panel.h"

class QScrollBar;

// The strip between the shelf and the browse panel that shows the current
// selection as a row of icons, one above each browse column, and scrolls
// sideways in step with the browse panel. Height 84; icons step by 154
// pixels like the columns.
class TScrollPanel2 : public vcl::TPanel {
  Q_OBJECT
 public:
  static constexpr int IconWidth = 100, IconHeight = 52, IconHalfWidth = 50;

  explicit TScrollPanel2(QWidget* owner);
  ~TScrollPanel2() override;

  virtual void Loaded();
  // Shows the browse panel's new path: makes its directory the process's
  // current directory (raising the DOS layer's EInOutError when it cannot),
  // rebuilds the row (Home, drive, each directory, the selection; a hidden
  // place-holder after a directory in the details view) and the scroll bar.
  void ShowPath(const std::string& NewPathName, const std::string& MultiString, int NumSelect, int newLeft,
                IconKindType SelectType, int PathLength);
  // Takes the width the window gives and recomputes how many icons fit.
  void SetRowWidth(int Width);

  TIconClickEvent OnIconClick;
  TDirUpdateEvent OnDirUpdate;
  TScrollEvent OnScroll;

  QScrollBar* ScrollBar = nullptr;
  int IconCount = 1;
  int VisibleCount = 0;
  int FirstIndex = 0;
  int LastPos = 0;

  // The icon pictures every icon of the program uses (32 x 32) and the arrow.
  QPixmap DriveIco, FloppyIco, CDROMIco, NetDriveIco, DirIco, WorldIco, MultiIco, UnknIco, ExeIco, GhostIco,
      OpenDirIco, OpenHDriveIco, OpenFloppyIco, OpenNetDriveIco, ArrowBMP;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The scroll bar's five codes that move the row (line, page, thumb released).
  void Scrolled(TScrollCode code, int scrollPos);
  void SetBarRange(int maximum, int position);
  void PlaceScrollBar();
  bool handling_ = false;
};
