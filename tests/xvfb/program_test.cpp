// The real program on a real display: ended by the session (SIGTERM), it
// closes as its Exit command does and keeps its settings.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>

#include "desktop_peer.h"
#include "support/temp_dir.h"
#include "support/require_tool.h"

namespace {

// The program copied into dir (so its settings file lives there), started
// in a home of its own, until its window shows.
void StartInWindow(QProcess& app, const hvtest::TempDir& dir) {
  const std::string program = dir / "holmvale";
  std::filesystem::copy_file(std::string(std::getenv("HV_BIN_DIR")) + "/holmvale", program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(dir / "home"));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir / "home/.config"));
  env.insert("XDG_DATA_HOME", QString::fromStdString(dir / "home/.local/share"));
  app.setProcessEnvironment(env);
  app.start(QString::fromStdString(program), {});
  ASSERT_TRUE(app.waitForStarted());
  QProcess find;
  find.start("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(app.processId())});
  ASSERT_TRUE(find.waitForFinished(20000));
  ASSERT_FALSE(find.readAllStandardOutput().trimmed().isEmpty()) << "the window never showed";
}

TEST(Program, ATerminationSignalClosesTheWindowAndSavesTheSettings) {
  HV_REQUIRE(hvtest::HaveXdotool(), "xdotool is needed to find the window");
  hvtest::TempDir dir;
  QProcess app;
  ASSERT_NO_FATAL_FAILURE(StartInWindow(app, dir));
  ::kill(pid_t(app.processId()), SIGTERM);
  ASSERT_TRUE(app.waitForFinished(20000));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  const std::string ini = hvtest::ReadFile(dir / "holmvale.ini");
  ASSERT_GE(ini.size(), 526u * 5) << "header, preferences, window, shelf and browse blocks";
  EXPECT_EQ(ini[1], 17) << "format version";
}

// Settings that cannot be written when the session ends the program are
// reported on standard error, and the program still ends: no box waits
// for an answer no one gives.
TEST(Program, SettingsThatCannotBeSavedAtASignalAreToldOnStandardError) {
  HV_REQUIRE(hvtest::HaveXdotool(), "xdotool is needed to find the window");
  hvtest::TempDir dir;
  dir.WriteFile("holmvale.ini", "");
  std::filesystem::permissions(dir / "holmvale.ini", std::filesystem::perms::owner_read);
  QProcess app;
  ASSERT_NO_FATAL_FAILURE(StartInWindow(app, dir));
  ::kill(pid_t(app.processId()), SIGTERM);
  const bool ended = app.waitForFinished(20000);
  if (!ended) app.kill();
  ASSERT_TRUE(ended) << "the program waits behind a box";
  EXPECT_NE(app.exitCode(), 0);
  EXPECT_NE(app.readAllStandardError().indexOf("the settings could not be saved"), -1);
}

}  // namespace
