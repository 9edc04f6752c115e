#include "main/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "fileops/help_topics.h"
#include "platform/vcl/application.h"
#include "platform/vcl/long_operation.h"
#include "platform/vcl/look.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/termination.h"
#include "platform/win/registry.h"
#include "platform/win/system_info.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"

namespace {

constexpr int kColumnStep = 154;
constexpr int kDesignWidth = 528, kDesignHeight = 424;
constexpr int kShelfDesignHeight = 57;
// The window snaps to whole columns once resizes have paused this long.
constexpr int kSnapDelayMs = 60;

// Saved window sizes below these are taken as damage, not as a choice.
constexpr int kMinWindowWidth = 180, kMinWindowHeight = 160;

// The size of the screens together: no saved window is made larger.
QSize ScreensSize() {
  QRect all;
  for (const QScreen* s : QGuiApplication::screens()) all |= s->geometry();
  return all.isEmpty() ? QSize(4096, 4096) : all.size();
}

bool OnSomeScreen(const QPoint& topLeft) {
  for (const QScreen* s : QGuiApplication::screens())
    if (s->geometry().adjusted(-40, -40, 0, 0).contains(topLeft)) return true;
  return false;
}

}  // namespace

TSnappedWidth SnapClientWidth(int clientWidth, int screenWidth) {
  constexpr int l = TForm1::L;
  int c = (clientWidth + 76 - 2 * l) / kColumnStep;
  if (c < 1) c = 1;
  int w0 = c * kColumnStep + 2 * l + 12;
  // One column stays even on a screen narrower than it: a window of no
  // columns would show nothing at all.
  if (screenWidth < w0 && c > 1) {
    w0 -= kColumnStep;
    c -= 1;
  }
  return {c, w0};
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  // The icons' pop-ups and notifications find the main window here.
  vcl::Application::SetMainForm(this);
  setObjectName("Form1");
  setWindowTitle("Holmvale");
  setWindowIcon(vcl::ProgramIcon());
  setFont(vcl::SystemFont());
  client_ = new QWidget(this);
  client_->setObjectName("Client");
  client_->setAutoFillBackground(true);
  QPalette pal = client_->palette();
  pal.setColor(QPalette::Window, vcl::clSilver());
  client_->setPalette(pal);
  setCentralWidget(client_);
  client_->installEventFilter(this);
  resize(kDesignWidth, kDesignHeight);
  snapTimer_.setSingleShot(true);
  snapTimer_.setInterval(kSnapDelayMs);
  connect(&snapTimer_, &QTimer::timeout, this, [this] { vcl::Application::Guarded([this] { SnapWindow(); }); });
  CreatePanels();
  CreateMenus();
  FormCreate();
  CreateDialogs();
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::CreatePanels() {
  Shelf1 = new TShelf(client_);
  Shelf1->setGeometry(2, 4, 540, kShelfDesignHeight);
  Resizer1 = new TResizer(client_);
  Resizer1->setGeometry(3, 59, 538, 14);
  ScrollPanel21 = new TScrollPanel2(client_);
  ScrollPanel21->setGeometry(9, 72, 504, 84);
  BrowsePanel1 = new TBrowsePanel(client_);
  BrowsePanel1->setGeometry(8, 160, 531, 144);
  InfoBar1 = new TInfoBar(client_);
  InfoBar1->setGeometry(13, 346, 499, 19);

  Resizer1->OnGrow = [this](QObject* o, int pos) { Resizer1Grow(o, pos); };
  Resizer1->OnGrowDone = [this](QObject* o, int pos) { Resizer1GrowDone(o, pos); };
  ScrollPanel21->OnScroll = [this](QObject* s, TScrollCode code, int& pos) { ScrollPanel21Scroll(s, code, pos); };
  BrowsePanel1->OnNewPath = [this](const std::string& p, const std::string& m, int n, int left, IconKindType t,
                                   int len) { BrowsePanel1NewPath(p, m, n, left, t, len); };
  BrowsePanel1->OnBrowseListDblClick = [this] { BrowsePanel1BrowseListDblClick(); };
  BrowsePanel1->OnRenameKey = [this] { BrowsePanel1RenameKey(); };
  BrowsePanel1->OnListDrag = [this](int list, Qt::KeyboardModifiers shift) { BrowsePanel1ListDrag(list, shift); };
  BrowsePanel1->OnEntryDragOver = [this](const std::string& p, QWidget* src, vcl::TDragState st, bool& accept) {
    BrowsePanel1EntryDragOver(p, src, st, accept);
  };
  BrowsePanel1->OnEntryDrop = [this](const std::string& p, QWidget* src) { BrowsePanel1EntryDrop(p, src); };
  // Changes made on the disk by others reach the lists as directory updates;
  // floppy images are looked at on the status bar's second.
  BrowsePanel1->OnDirChanged = [this](const std::string& d) { DirUpdate(BrowsePanel1, d); };
  connect(InfoBar1->Timer, &QTimer::timeout, BrowsePanel1, [this] { BrowsePanel1->PollChanges(); });
  ScrollPanel21->OnIconClick = [this](QObject* s, const std::string& p, const std::string& t) {
    ScrollPanel21IconClick(s, p, t);
  };
  Shelf1->OnIconClick = [this](QObject* s, const std::string& p, const std::string& t) { Shelf1IconClick(s, p, t); };
  ScrollPanel21->OnDirUpdate = [this](QObject* s, const std::string& d) { DirUpdate(s, d); };
  Shelf1->OnDirUpdate = [this](QObject* s, const std::string& d) { DirUpdate(s, d); };
  auto* shelfTarget = new vcl::DropTarget(Shelf1);
  shelfTarget->OnDragOver = [this](QWidget* src, int x, int y, vcl::TDragState st, bool& accept) {
    Shelf1DragOver(src, x, y, st, accept);
  };
  BrowsePanel1->setFocusProxy(BrowsePanel1->DriveList());
}

int TForm1::ClientWidth() const { return client_->width(); }
int TForm1::ClientHeight() const { return client_->height(); }

void TForm1::SetClientWidth(int width) {
  resize(this->width() + (width - ClientWidth()), height());
  if (layout()) layout()->activate();
}

int TForm1::StatusReserve() const { return Preferences().ShowStatusBar ? 18 : 6; }

// ---- Start-up ------------------------------------------------------------------------

void TForm1::FormCreate() {
  vcl::Screen::SetCursor(vcl::crHourGlass);
  Creating = true;
  PropertiesShown = false;
  try {
    BrowsePanel1->move(L, BrowsePanel1->y());
    Resizer1->move(L, Resizer1->y());
    Shelf1->move(L, Shelf1->y());
    ScrollPanel21->move(L, ScrollPanel21->y());
    delete Preference;
    Preference = new TPreference;
    BrowsePanel1->setFocus();
    WindowShown = false;
    HelpFileName = ::HelpFileName();
    vcl::Screen::RegisterCursor(1, vcl::DragCursor(false, false));
    vcl::Screen::RegisterCursor(2, vcl::DragCursor(false, true));
    vcl::Screen::RegisterCursor(3, vcl::DragCursor(true, false));
    vcl::Screen::RegisterCursor(4, vcl::DragCursor(true, true));
    SetMenusEnabled(false);
    // The menus wait for the first path; the bar tells a newcomer why.
    InfoBar1->ShowMessage("Choose a drive to begin", true);
    IniFile = std::make_unique<TIniFile>();
    IniFile->OnMisuse = [](const std::string& text) { vcl::MessageDlg(text, vcl::mtWarning, vcl::mbOK, 0); };
    ReadSettings();
    // The window is shown at a snapped width: a resize before it is mapped
    // is the one the window manager sees first.
    if (layout()) layout()->activate();
    SnapWindow();
  } catch (const std::exception& e) {
    vcl::Screen::SetCursor(vcl::crDefault);
    Creating = false;
    vcl::Application::HandleException(e);
    return;
  }
  vcl::Screen::SetCursor(vcl::crDefault);
  Creating = false;
}

void TForm1::CloseIniQuietly() {
  try {
    IniFile->CloseFile();
  } catch (const std::exception&) {
    // A file that never opened fails to close as well; it stays assigned,
    // which is all the write at exit needs.
  }
}

void TForm1::ReadSettings() {
  bool useSaved = false;
  std::error_code ec;
  if (std::filesystem::exists(IniFile->GetFileName(), ec)) {
    try {
      IniFile->OpenRead();
      bool saveFlag = false;
      if (!ReadHeaderRecord(*IniFile, saveFlag)) {
        IniFile->CloseFile();
      } else {
        if (saveFlag) {
          // Read into a copy: a file that ends inside the records leaves
          // every preference at its default.
          TPreference read = *Preference;
          ReadPreferenceRecords(*IniFile, read);
          *Preference = read;
          ApplyPreferences();
        } else {
          Preference->SaveOnExit = false;
          SaveSettingsOnExit1->setChecked(false);
        }
        useSaved = true;
      }
    } catch (const std::exception&) {
      // Unreadable at the header or inside the preference records: the
      // default layout, silently; nothing after the failure is trusted.
      CloseIniQuietly();
      useSaved = false;
    }
  }
  PlacePanels(useSaved);
}

void TForm1::PlacePanels(bool useSavedLayout) {
  if (!useSavedLayout) {
    Shelf1->move(Shelf1->x(), 3);
    Shelf1->resize(Shelf1->width(), kShelfDesignHeight);
    Resizer1->move(Resizer1->x(), Shelf1->y() + Shelf1->height());
    ScrollPanel21->move(ScrollPanel21->x(), Shelf1->y() + Shelf1->height() + Resizer1->height());
    BrowsePanel1->move(BrowsePanel1->x(), ScrollPanel21->y() + ScrollPanel21->height() + 4);
    ResizerPos = Resizer1->y();
    return;
  }
  try {
    const TWindowRecord w = ReadWindowRecord(*IniFile);
    if (OnSomeScreen(QPoint(w.Left, w.Top))) move(w.Left, w.Top);
    const QSize screens = ScreensSize();
    const int keptHeight = std::clamp(int(w.Height), kMinWindowHeight, std::max(kMinWindowHeight, screens.height()));
    const int keptWidth = std::clamp(int(w.Width), kMinWindowWidth, std::max(kMinWindowWidth, screens.width()));
    ResizerPos = std::clamp(int(w.ResizerPos), 3, keptHeight);
    Shelf1->move(Shelf1->x(), 3);
    Shelf1->LoadState(*IniFile);
    resize(keptWidth, keptHeight);
    if (layout()) layout()->activate();
    SnapWindow();
    FormResize();
    Resizer1->move(Resizer1->x(), ResizerPos);
    Resizer1GrowDone(Resizer1, ResizerPos + Resizer1->height());
    // A bar below the window's bottom (a smaller screen than last time) moves up.
    Resizer1->SetBarWidth(ClientWidth() - 2 * L + 1);
    BrowsePanel1->LoadState(*IniFile);
    IniFile->CloseFile();
  } catch (const std::exception& e) {
    CloseIniQuietly();
    vcl::Screen::SetCursor(vcl::crDefault);
    vcl::Application::HandleException(e);
  }
}

// ---- Layout -------------------------------------------------------------------------------

void TForm1::FormResize() {
  if (resizing_) return;
  resizing_ = true;
  const int ch = ClientHeight();
  const TSnappedWidth snap = SnapClientWidth(ClientWidth(), ScreenWidth());
  // The panels take the snapped width at once; the window itself follows
  // when the burst of resizes is over (SnapWindow), so a window manager
  // that is still resizing is not fought, and whatever the window's width
  // meanwhile, all of it is painted (the client area is silver).
  if (ClientWidth() != snap.ClientWidth)
    snapTimer_.start();
  else
    refusedWidth_ = -1;
  const int w = snap.ClientWidth - 2 * L + 1;
  BrowsePanel1->Layout(std::max(0, ch - BrowsePanel1->y() - StatusReserve()), w, snap.Columns);
  ScrollPanel21->SetRowWidth(w);
  Resizer1->SetBarWidth(w);
  Shelf1->Arrange(w);
  InfoBar1->setGeometry(L, ch - 18, w, InfoBar1->height());
  InfoBar1->Relayout();
  resizing_ = false;
}

int TForm1::ScreenWidth() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 1 << 15;
}

void TForm1::SnapWindow() {
  const int cw = ClientWidth();
  const TSnappedWidth snap = SnapClientWidth(cw, ScreenWidth());
  if (cw == snap.ClientWidth) {
    refusedWidth_ = -1;
    return;
  }
  // A window manager that keeps the window at a width it chose (maximised,
  // tiled) is asked once, not again and again.
  if (cw == refusedWidth_) return;
  refusedWidth_ = cw;
  SetClientWidth(snap.ClientWidth);
}

void TForm1::Resizer1Grow(QObject*, int) {
  Shelf1->lower();
  Resizer1->raise();
}

void TForm1::Resizer1GrowDone(QObject*, int GrowPos) {
  const int w = ClientWidth() - 2 * L + 1;
  ResizerPos = GrowPos - Resizer1->height();
  Shelf1->resize(Shelf1->width(), std::max(0, GrowPos - Resizer1->height() - Shelf1->y()));
  Shelf1->Arrange(w);
  ScrollPanel21->move(ScrollPanel21->x(), GrowPos);
  BrowsePanel1->move(BrowsePanel1->x(), GrowPos + ScrollPanel21->height() + 4);
  BrowsePanel1->Layout(std::max(0, ClientHeight() - BrowsePanel1->y() - StatusReserve()), w,
                       BrowsePanel1->GetColumns());
}

void TForm1::ScrollPanel21Scroll(QObject*, TScrollCode, int& ScrollPos) { BrowsePanel1->ScrollTo(ScrollPos); }

// ---- Window events --------------------------------------------------------------------------

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize)
    vcl::Application::Guarded([this] { FormResize(); });
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TForm1::FormShow() {
  WindowShown = true;
  // Once the window is up, so the question has a window to stand over.
  QTimer::singleShot(0, this, [this] { vcl::Application::Guarded([this] { TellDamagedAssociations(); }); });
}

void TForm1::TellDamagedAssociations() {
  win::ClassStore& store = win::Classes();
  const std::optional<win::ClassStore::Damage> damage = store.TakeDamage();
  if (!damage) return;
  const std::string file = "The associations file " + store.FileName();
  std::string text;
  if (damage->setAside.empty())
    text = file + " is damaged, and its damaged part could not be set aside. The file is left as it is; changes to "
                  "associations are not saved until it can be.";
  else if (damage->entries == 0)
    text = file + " was damaged. A copy of it as it was is kept in " + damage->setAside +
           "; every association that could be read is kept.";
  else
    text = file + " was damaged: " + std::to_string(damage->entries) +
           (damage->entries == 1 ? " damaged entry was" : " damaged entries were") + " set aside in " +
           damage->setAside + ". Every other association is kept.";
  vcl::MessageDlg(text, vcl::mtWarning, vcl::mbOK);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (vcl::LongOperation::Running()) {
    // The window stays while a copy runs inside one of its handlers; the
    // user may stop it, and the window closes once it has ended.
    event->ignore();
    AskToStopLongOperation();
    return;
  }
  FormClose();
  event->accept();
}

void TForm1::AskToStopLongOperation() {
  if (askingToStop_ || vcl::LongOperation::StopRequested()) return;
  askingToStop_ = true;
  const vcl::TCursor was = vcl::Screen::Cursor();
  vcl::Screen::SetCursor(vcl::crDefault);
  const int answer = vcl::MessageDlg("A " + vcl::LongOperation::What() + " is in progress.\nStop it and close " +
                                         vcl::Application::Title() + "?",
                                     vcl::mtConfirmation, vcl::mbYes | vcl::mbNo, 0);
  vcl::Screen::SetCursor(was);
  askingToStop_ = false;
  if (answer != vcl::mrYes) return;
  vcl::LongOperation::RequestStop();
  vcl::LongOperation::WhenEnded(this, [this] { close(); });
}

void TForm1::FormClose() { BrowsePanel1->ClearAll(); }

void TForm1::FormDestroy() {
  if (WindowShown) WriteSettings();
  delete Preference;
  Preference = nullptr;
}

void TForm1::WriteSettings() {
  if (!IniFile || !Preference) return;
  try {
    IniFile->OpenWrite();
    WriteHeaderRecord(*IniFile, Preference->SaveOnExit);
    if (Preference->SaveOnExit) WritePreferenceRecords(*IniFile, *Preference);
    WriteWindowRecord(*IniFile, {y(), x(), height(), width(), ResizerPos});
    Shelf1->SaveState(*IniFile);
    BrowsePanel1->SaveState(*IniFile);
    IniFile->CloseFile();
  } catch (const std::exception& e) {
    // The records written so far are dropped with the object, so the
    // settings of the last run stay as they were.
    IniFile.reset();
    if (vcl::TerminationSignalled()) {
      // Ended by the session: a box would keep the process alive with no
      // one to answer it. The failure is told on standard error instead.
      std::fprintf(stderr, "holmvale: the settings could not be saved: %s\n", e.what());
      std::fflush(stderr);
      std::_Exit(1);
    }
    vcl::Application::HandleException(e);
  }
}
