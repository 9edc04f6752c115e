/*
 * Fills and lays out a bar of three sunken fields for disk space, memory and item count, with a
 * fourth panel that covers them while a message is shown. The constructor creates the panels
 * before calling Loaded, which places them and takes the first memory reading. From then on a
 * one-second timer refreshes the memory field, while the disk and directory fields change only
 * when a caller asks. Relayout refits the widths after the bar's own width has changed.
 */
#include "icons/info_bar.h"

#include <string>

#include "fileops/file_helpers.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/look.h"
#include "platform/vcl/qt_strings.h"
#include "platform/win/system_info.h"

namespace {
constexpr int kLowResourcesPercent = 13;
// All ones is out of reach of a 64-bit byte count shifted down to kilobytes, so it matches no real
// reading.
constexpr std::uint64_t kNoFigure = ~std::uint64_t(0);
}

TInfoBar::TInfoBar(QWidget* owner) : vcl::TPanel(owner) {
  SetBevelOuter(bvNone);
  setFont(vcl::SansSerifFont(8));
  DiskPanel = new vcl::TPanel(this);
  MemPanel = new vcl::TPanel(this);
  DirPanel = new vcl::TPanel(this);
  MessagePanel = new vcl::TPanel(this);
  messageTimer_ = new QTimer(this);
  messageTimer_->setSingleShot(true);
  connect(messageTimer_, &QTimer::timeout, this, [this] { ClearMessage(); });
  Timer = new QTimer(this);
  Timer->setInterval(1000);
  connect(Timer, &QTimer::timeout, this, [this] { UpdateMemory(); });
  Timer->start();
  Loaded();
}

TInfoBar::~TInfoBar() = default;

void TInfoBar::Loaded() {
  resize(width(), 19);
  for (vcl::TPanel* field : {DiskPanel, MemPanel, DirPanel}) {
    field->setFont(font());
    field->SetBevelOuter(bvLowered);
    field->SetBevelWidth(2);
    field->setGeometry(field->x(), 0, 152, 16);
    field->show();
  }
  DiskPanel->move(0, 0);
  MemPanel->move(DiskPanel->width() + 3, 0);
  UpdateMemory();
  DirPanel->move(MemPanel->x() + MemPanel->width() + 3, 0);
  MessagePanel->setFont(font());
  MessagePanel->SetBevelOuter(bvLowered);
  MessagePanel->SetBevelWidth(2);
  MessagePanel->SetCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  MessagePanel->setGeometry(0, 0, DirPanel->x() + DirPanel->width(), 16);
  MessagePanel->hide();
}

void TInfoBar::ShowMessage(const std::string& text, bool untilCleared) {
  MessagePanel->SetCaption(vcl::ToQ(text));
  MessagePanel->raise();
  MessagePanel->show();
  // A timeout still pending from an earlier message would hide this one too soon, so it is stopped
  // here; start restarts the full interval.
  if (untilCleared)
    messageTimer_->stop();
  else
    messageTimer_->start(kMessageMs);
}

void TInfoBar::ClearMessage() {
  messageTimer_->stop();
  MessagePanel->hide();
}

void TInfoBar::ShowDiskFree(int Drive) {
  if (DriveReady(Drive)) {
    // DiskFree counts drives from 1, so A:, which is 0 here, is passed as 1.
    const std::int64_t bytes = dos::System().DiskFree(Drive + 1);
    // A negative result cast to unsigned would become a huge figure, so it is shown as 0.
    const std::uint64_t kb = bytes > 0 ? std::uint64_t(bytes) >> 10 : 0;
    DiskPanel->SetCaption(vcl::ToQ("Disk:  " + InsertThousands(std::to_string(kb)) + " k free"));
  } else {
    DiskPanel->SetCaption("No Disk");
  }
}

void TInfoBar::ShowItemCount(int Count) {
  if (Count < 0) {
    DirPanel->SetCaption(vcl::ToQ("Directory:  " + dos::InOutErrorMessage(-Count)));
    return;
  }
  DirPanel->SetCaption(vcl::ToQ("Directory:  " + std::to_string(Count) + " items"));
}

void TInfoBar::UpdateMemory() { ShowMemory(win::GetFreeSystemResources(0), win::GetFreeSpace(0) >> 10); }

void TInfoBar::ShowMemory(int r, std::uint64_t kb) {
  if (kb == LastMemKB && r >= kLowResourcesPercent) return;
  if (r < kLowResourcesPercent) {
    MemPanel->SetCaption(vcl::ToQ("Low Free Sys. Res. " + std::to_string(r) + "%"));
    // Forget the figure, so the first healthy reading replaces the warning
    // even when the free memory has not changed meanwhile.
    LastMemKB = kNoFigure;
    return;
  }
  LastMemKB = kb;
  MemPanel->SetCaption(vcl::ToQ("Mem:  " + InsertThousands(std::to_string(kb)) + " k free"));
}

void TInfoBar::Relayout() {
  const int w = width();
  // The two gaps take 6 pixels and the middle field gets the remainder: a width of 500 gives 164,
  // 166 and 164.
  const int f = (w - 6) / 3;
  DiskPanel->resize(f, DiskPanel->height());
  MemPanel->resize(f + (w - 6) % 3, MemPanel->height());
  DirPanel->resize(f, DirPanel->height());
  MemPanel->move(DiskPanel->width() + 3, 0);
  DirPanel->move(MemPanel->x() + MemPanel->width() + 3, 0);
  MessagePanel->resize(w, MessagePanel->height());
}
