#pragma once
#include <QPixmap>
#include <string>
#include <vector>

#include "platform/vcl/panel.h"
#include "fileops/icon_kinds.h"

class QLabel;
class QScrollBar;
class TFileIcon2;

// The strip between the shelf and the browse panel that shows the current
// selection as a row of icons: Home, the drive, each directory of the path
// and last the selection, with an arrow between neighbours. Icon i stands
// above browse column i (columns and icons step by 154 pixels) and the row
// scrolls sideways in step with the browse panel. The selection's icon is
// the main window's current object (CurrentIcon). The panel also owns the
// pictures every icon of the program draws from. Height 84.
class TScrollPanel2 : public vcl::TPanel {
  Q_OBJECT
 public:
  static constexpr int IconWidth = 100, IconHeight = 52, IconHalfWidth = 50;
  static constexpr int IconTop = 7, IconStep = 154, PanelHeight = 84;

  explicit TScrollPanel2(QWidget* owner);
  ~TScrollPanel2() override;

  // Hands the icon pictures to every icon, creates the Home icon (which
  // reports no clicks) and the hidden scroll bar.
  virtual void Loaded();
  // The icon of the current selection: the Home icon until the first path,
  // the drive icon for a drive selection. Never null after Loaded.
  virtual TFileIcon2* CurrentIcon() const { return current_; }

  // Shows the browse panel's new path: makes its directory the process's
  // current directory (raising dos::EInOutError, with the row unchanged,
  // when it cannot), rebuilds the row (Home, drive, each directory, the
  // selection, which alone may be renamed; in the details view a hidden
  // place-holder after a selected directory) and the scroll bar.
  void ShowPath(const std::string& NewPathName, const std::string& MultiString, int NumSelect, int newLeft,
                IconKindType SelectType, int PathLength);
  // Takes the width the window gives and recomputes how many icons fit
  // (Width div 152) and the scroll bar.
  void SetRowWidth(int Width);

  // Icon i (from 1) and the arrow before it (from 2); null while not
  // created. Icons and arrows are created on first use and kept; icons past
  // IconCount are hidden.
  TFileIcon2* Icon(int i) const;
  QLabel* Arrow(int i) const;

  TIconClickEvent OnIconClick;  // (the icon, its path, its names list)
  TDirUpdateEvent OnDirUpdate;  // (this panel, the changed directory)
  // Line and page steps and a released thumb, after the row has moved;
  // ScrollPos is the bar's new position, the first visible column.
  TScrollEvent OnScroll;

  QScrollBar* ScrollBar = nullptr;
  int IconCount = 1;     // icons in use
  int VisibleCount = 0;  // icons that fit the width
  int FirstIndex = 0;    // icons scrolled out to the left
  int LastPos = 0;       // the scroll bar position last seen

  // The icon pictures (32 x 32) and the 10 x 10 arrow, pure blue transparent.
  QPixmap DriveIco, FloppyIco, CDROMIco, NetDriveIco, DirIco, WorldIco, MultiIco, UnknIco, ExeIco, GhostIco,
      OpenDirIco, OpenHDriveIco, OpenFloppyIco, OpenNetDriveIco, ArrowBMP;
  // Hands the icon pictures above to the icons' shared table; call again
  // after replacing one of them.
  void SetPictureTable() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetIcon(int i, const std::string& Path, const std::string& MultiString, int NumSelect, IconKindType Kind);
  void PlaceArrow(int i);
  void HideIcons(int From, int To);
  int IconLeft(int i) const;
  int ArrowLeft(int i) const;
  // Puts every icon and arrow at its place for FirstIndex.
  void PlaceRow();
  void IconClicked(QObject* Sender);
  void IconDirUpdated(const std::string& Dir);
  // The scroll bar's five codes that move the row (line, page, thumb released).
  void Scrolled(TScrollCode code, int scrollPos);
  void SetBarRange(int maximum, int position);
  void PlaceScrollBar();

  std::vector<TFileIcon2*> icons_;  // [i - 1]
  std::vector<QLabel*> arrows_;     // [i - 1]; the first stays null
  TFileIcon2* current_ = nullptr;
};
