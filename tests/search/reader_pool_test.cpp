// The readers of a text search: every file handed in gets its outcome,
// whether only the first reader takes files (small files) or a large file
// has brought the others in.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/host_file_system.h"
#include "search/reader_pool.h"
#include "support/temp_dir.h"

namespace {

TEST(ReaderPool, EveryFileHandedInIsReadWhicheverReadersTakeIt) {
  hvtest::TempDir t;
  const std::string large(std::size_t(TReaderPool::kLargeFile) + 1000, '.');
  std::vector<std::pair<std::string, bool>> files;  // name, holds the text
  for (int i = 0; i < 120; ++i) {
    const bool holds = i % 3 == 0;
    const bool big = i == 40 || i == 41 || i == 90;
    const std::string name = "f" + std::to_string(i);
    t.WriteFile("d/" + name, (big ? large : std::string("small ")) + (holds ? "needle" : "hay"));
    files.emplace_back(name, holds);
  }
  dos::HostFileSystem fs(t.Path());
  const TTextPattern pattern("needle", false);
  TReaderPool pool(pattern, 4);
  const std::shared_ptr<dos::DirectoryFiles> dir = fs.FilesOf({"d"});
  std::vector<std::shared_ptr<TReaderPool::Job>> jobs;
  for (const auto& [name, holds] : files) jobs.push_back(TReaderPool::MakeJob(dir, name, true));
  // In three hands, as a walk hands in directory after directory.
  pool.Submit({jobs.begin(), jobs.begin() + 30});
  pool.Submit({jobs.begin() + 30, jobs.begin() + 60});
  pool.Submit({jobs.begin() + 60, jobs.end()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    while (!pool.WaitFor(*jobs[i], std::chrono::milliseconds(50)))
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "file " << i << " was never read";
    EXPECT_EQ(TScanOutcome(jobs[i]->outcome.load()), files[i].second ? TScanOutcome::Found : TScanOutcome::NotFound)
        << files[i].first;
  }
}

}  // namespace
