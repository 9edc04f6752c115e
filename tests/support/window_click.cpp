// hv-window-click DIR ENTRY [--repeat N]: a test and benchmark program
// (built with the tests, never installed) that drives the main window.
// Times what a click on ENTRY in DIR's column costs in the main window: the
// window (offscreen unless a display is chosen) browses to DIR, then the
// entry is selected N times (default 20) as a click selects it, each time
// with every handler the selection runs, and the median, minimum and
// maximum milliseconds are printed. DIR is a host path or a DOS path; ENTRY
// is an entry text ("[sub]" for a directory).
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/hvtool/command.h"
#include "browse/browse_panel.h"
#include "main/main_window.h"
#include "platform/dos/dos_system.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return hvtool::UsageError("usage: hv-window-click DIR ENTRY [--repeat N]");
  std::string dir = args[0];
  const std::string entry = args[1];
  int repeat = 20;
  if (args.size() >= 4 && args[2] == "--repeat") repeat = std::max(1, std::atoi(args[3].c_str()));
  if (const std::optional<std::string> dosPath = hvtool::DosPathArgument(dir)) {
    dir = *dosPath;
  } else {
    std::fprintf(stderr, "hv-window-click: no drive holds %s\n", dir.c_str());
    return 1;
  }
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  // The column of DIR: the drive list is 1, a drive's root 2, and one more
  // for each directory below.
  const int level = 2 + int(std::count(dir.begin() + 3, dir.end(), '\\'));
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  TForm1 form;
  form.show();
  QApplication::processEvents();
  const std::string selection = entry + " ";
  form.BrowsePanel1->GoTo(dir, selection, 1, level, -1, true, true);
  QApplication::processEvents();
  if (form.BrowsePanel1->FileList(level) == nullptr ||
      form.BrowsePanel1->FileList(level)->IndexOfEntry(entry) < 0) {
    std::fprintf(stderr, "hv-window-click: %s has no entry %s\n", dir.c_str(), entry.c_str());
    return 1;
  }
  std::vector<double> ms;
  for (int i = 0; i < repeat; ++i) {
    QElapsedTimer timer;
    timer.start();
    form.BrowsePanel1->ListSelected(dir, selection, 1, level);
    QApplication::processEvents();
    ms.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.2f ms median, %.2f min, %.2f max over %d clicks\n", ms[ms.size() / 2], ms.front(), ms.back(),
              repeat);
  return 0;
}
