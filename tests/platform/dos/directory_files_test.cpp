// Opening the files of one host directory as a text search does, with what
// the listing said of each, and the readers' own descriptor tables.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/dos/dos_error.h"
#include "platform/dos/host_file_system.h"
#include "support/temp_dir.h"

namespace {

std::string ReadAll(dos::FileStream& f) {
  std::string text(64, '\0');
  text.resize(f.Read(text.data(), text.size()));
  return text;
}

int ErrorOf(dos::DirectoryFiles& files, const std::string& name, bool listedAsFile) {
  try {
    files.OpenForRead(name, listedAsFile);
    return 0;
  } catch (const dos::EInOutError& e) {
    return e.ErrorCode;
  }
}

TEST(DirectoryFiles, OpensRegularFilesOnlyWhateverTheListingSaid) {
  hvtest::TempDir t;
  t.WriteFile("dir/plain.txt", "plain");
  t.WriteFile("dir/a\\b.txt", "escaped");  // a host name holding a backslash
  ASSERT_EQ(::symlink("plain.txt", (t / "dir/link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", (t / "dir/device").c_str()), 0);
  ASSERT_EQ(::mkfifo((t / "dir/fifo").c_str(), 0644), 0);
  dos::HostFileSystem fs(t.Path());
  const std::shared_ptr<dos::DirectoryFiles> files = fs.FilesOf({"dir"});

  for (const bool listed : {true, false}) {
    SCOPED_TRACE(listed ? "listed as a file" : "not listed as a file");
    EXPECT_EQ(ReadAll(*files->OpenForRead("plain.txt", listed)), "plain");
    EXPECT_EQ(ReadAll(*files->OpenForRead("a|5Cb.txt", listed)), "escaped");
    // A link (one that took a listed file's place, too) is followed to its
    // target, and a device behind one is never opened.
    EXPECT_EQ(ReadAll(*files->OpenForRead("link.txt", listed)), "plain");
    EXPECT_EQ(ErrorOf(*files, "device", listed), dos::deAccessDenied);
    // A fifo is refused without waiting for a writer.
    auto fifo = std::async(std::launch::async, [&] { return ErrorOf(*files, "fifo", listed); });
    ASSERT_EQ(fifo.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the open waits on the fifo";
    EXPECT_EQ(fifo.get(), dos::deAccessDenied);
    EXPECT_EQ(ErrorOf(*files, "missing.txt", listed), dos::deFileNotFound);
  }
  EXPECT_EQ(ErrorOf(*fs.FilesOf({"gone"}), "plain.txt", true), dos::dePathNotFound);
}

TEST(DirectoryFiles, AReaderWithItsOwnDescriptorTableHoldsNothingOfTheOthers) {
  hvtest::TempDir t;
  t.WriteFile("f.txt", "text");
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  dos::HostFileSystem fs(t.Path());
  std::promise<void> tableMade, pipeClosed;
  bool sawPipe = true;
  std::string read;
  std::thread reader([&] {
    dos::UseOwnDescriptorTable();
    sawPipe = ::fcntl(pipeEnds[1], F_GETFD) != -1;
    tableMade.set_value();
    pipeClosed.get_future().wait();
    read = ReadAll(*fs.FilesOf({})->OpenForRead("f.txt", true));
  });
  tableMade.get_future().wait();
  // The pipe's write end closed here is closed: the reader, still running,
  // holds no copy of it, so the read end sees the end at once.
  ::close(pipeEnds[1]);
  pollfd p{pipeEnds[0], POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 10000), 1);
  char c = 'x';
  EXPECT_EQ(::read(pipeEnds[0], &c, 1), 0) << "the pipe's end is still open somewhere";
  pipeClosed.set_value();
  reader.join();
  EXPECT_FALSE(sawPipe) << "the reader's table holds what other threads opened";
  EXPECT_EQ(read, "text") << "the reader opens its own files";
  ::close(pipeEnds[0]);
}

}  // namespace
