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

namespace {

TEST(Program, ATerminationSignalClosesTheWindowAndSavesTheSettings) {
  if (!hvtest::HaveXdotool()) GTEST_SKIP() << "xdotool is needed to find the window";
  hvtest::TempDir dir;
  const std::string program = dir / "holmvale";
  std::filesystem::copy_file(std::string(std::getenv("HV_BIN_DIR")) + "/holmvale", program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  QProcess app;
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
  ::kill(pid_t(app.processId()), SIGTERM);
  ASSERT_TRUE(app.waitForFinished(20000));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  const std::string ini = hvtest::ReadFile(dir / "holmvale.ini");
  ASSERT_GE(ini.size(), 526u * 5) << "header, preferences, window, shelf and browse blocks";
  EXPECT_EQ(ini[1], 17) << "format version";
}

}  // namespace
