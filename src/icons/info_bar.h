#pragma once
#include <QTimer>
#include <cstdint>
#include <string>

#include "platform/vcl/panel.h"

// The status bar: free space of the current disk, free memory (or the
// low-resources warning, refreshed every second) and the item count of the
// current directory, in three sunken fields.
class TInfoBar : public vcl::TPanel {
  Q_OBJECT
 public:
  explicit TInfoBar(QWidget* owner);
  ~TInfoBar() override;

  virtual void Loaded();
  // Drive number, 0 for A:. "No Disk" for a drive that is not ready.
  void ShowDiskFree(int Drive);
  // A negative count is minus the DOS error that kept the directory from
  // being read, shown instead of a count.
  void ShowItemCount(int Count);
  // Shows the platform's free resources and memory (every second).
  void UpdateMemory();
  // Shows given figures: the warning below 13 percent (rewritten every
  // time), else the free memory when it changed.
  void ShowMemory(int resourcesPercent, std::uint64_t freeKB);
  // Splits the bar's width into its three fields with 3-pixel gaps.
  void Relayout();
  // Tells what a command did, in one field across the whole bar, over the
  // three fields: for kMessageMs, or until ClearMessage when `untilCleared`.
  void ShowMessage(const std::string& text, bool untilCleared = false);
  void ClearMessage();
  static constexpr int kMessageMs = 10000;

  QTimer* Timer = nullptr;
  std::uint64_t LastMemKB = 0;
  vcl::TPanel* DiskPanel = nullptr;
  vcl::TPanel* MemPanel = nullptr;
  vcl::TPanel* DirPanel = nullptr;
  vcl::TPanel* MessagePanel = nullptr;

 private:
  QTimer* messageTimer_ = nullptr;
};
