// What waits for long operations: a stop request lives as long as they do,
// and actions wait for the outermost one to end and then run from the event
// loop, never inside the handler that asked.
#include "platform/vcl/long_operation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <vector>

namespace {

TEST(LongOperation, ActionsWaitForTheOutermostOperationAndRunFromTheEventLoop) {
  std::vector<std::string> ran;
  QObject context;
  {
    const vcl::LongOperation copy("copy");
    {
      const vcl::LongOperation inner("move");
      EXPECT_EQ(vcl::LongOperation::What(), "copy") << "the outermost one";
      vcl::LongOperation::WhenEnded(&context, [&] { ran.push_back("after"); });
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.empty()) << "the copy still runs";
    EXPECT_TRUE(vcl::LongOperation::Running());
  }
  EXPECT_FALSE(vcl::LongOperation::Running());
  EXPECT_TRUE(ran.empty()) << "not inside the handler that ended the operation";
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, std::vector<std::string>{"after"});

  // With none running the action is queued all the same.
  vcl::LongOperation::WhenEnded(&context, [&] { ran.push_back("idle"); });
  EXPECT_EQ(ran.size(), 1u);
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, (std::vector<std::string>{"after", "idle"}));
}

TEST(LongOperation, AStopRequestLastsAsLongAsTheOperationsAndAnActionWhoseContextWentIsDropped) {
  vcl::LongOperation::RequestStop();
  EXPECT_FALSE(vcl::LongOperation::StopRequested()) << "nothing runs that could stop";
  bool ran = false;
  {
    const vcl::LongOperation copy("copy");
    vcl::LongOperation::RequestStop();
    EXPECT_TRUE(vcl::LongOperation::StopRequested());
    auto gone = std::make_unique<QObject>();
    vcl::LongOperation::WhenEnded(gone.get(), [&] { ran = true; });
  }
  EXPECT_FALSE(vcl::LongOperation::StopRequested()) << "the next operation starts afresh";
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

}  // namespace
