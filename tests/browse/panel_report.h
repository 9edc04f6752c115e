#pragma once
// One new-path report of the browse panel, as its tests record them, and
// the panel fixture that records them.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "browse/browse_panel.h"
#include "platform/dos/dos_system.h"
#include "settings/preferences.h"
#include "support/temp_dir.h"

struct Report {
  std::string path, names;
  int numSelect, newLeft;
  IconKindType kind;
  int pathLength;
  bool operator==(const Report&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << r.path << "|" << r.names << "| n=" << r.numSelect << " left=" << r.newLeft << " kind=" << int(r.kind)
            << " column=" << r.pathLength;
}

// A browse panel on a window of its own, over a C: drive the test builds
// (and any further drives it adds), recording every report.
class PanelFixture : public ::testing::Test {
 protected:
  void SetUp() override { Preference = new TPreference; }
  void TearDown() override {
    window_.reset();
    delete Preference;
    Preference = nullptr;
  }
  // Shows the panel with `columns` columns over the drives of `table`.
  void StartPanel(dos::DriveTable table, int columns) {
    dos_ = std::make_unique<dos::ScopedDosSystem>(std::move(table));
    window_ = std::make_unique<QWidget>();
    window_->resize(1000, 320);
    panel_ = new TBrowsePanel(window_.get());
    panel_->OnNewPath = [this](const std::string& p, const std::string& m, int n, int left, IconKindType k,
                               int len) { reports_.push_back({p, m, n, left, k, len}); };
    window_->show();
    panel_->Layout(300, columns * 154 + 13, columns);
  }

  hvtest::TempDir dir_;
  std::unique_ptr<dos::ScopedDosSystem> dos_;
  std::unique_ptr<QWidget> window_;
  TBrowsePanel* panel_ = nullptr;
  std::vector<Report> reports_;
};
