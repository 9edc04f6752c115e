// hvtool search START PATTERN [--text STRING] [--case]
// Runs the File Search engine from START (a host path, mapped through the
// drive table, or a DOS path) and prints the results in the order found,
// one per line, on standard output and nothing else there; the count and
// what could not be read go to standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "search/search_engine.h"

namespace {

class TPrintingSearch final : public TSearchEngine {
 public:
  ~TPrintingSearch() override { Flush(); }
  void Flush() {
    std::fwrite(out_.data(), 1, out_.size(), stdout);
    out_.clear();
  }
  std::size_t Count() const { return count_; }

 protected:
  void AddResult(const std::string& path) override {
    out_ += path;
    out_ += '\n';
    ++count_;
    if (out_.size() >= (1 << 16)) Flush();
  }

 private:
  std::string out_;
  std::size_t count_ = 0;
};

int SearchCommand(const std::vector<std::string>& args) {
  const char* usage = "usage: search START PATTERN [--text STRING] [--case]";
  std::vector<std::string> positional;
  std::string text;
  bool textSearch = false, caseSensitive = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--text") {
      if (i + 1 >= args.size()) return hvtool::UsageError("search: --text needs a value");
      textSearch = true;
      text = args[++i];
    } else if (args[i] == "--case") {
      caseSensitive = true;
    } else if (args[i].rfind("--", 0) == 0) {
      return hvtool::UsageError("search: unknown option " + args[i]);
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) return hvtool::UsageError(usage);
  const std::optional<std::string> start = hvtool::DosPathArgument(positional[0]);
  if (!start) {
    std::fprintf(stderr, "hvtool search: no drive holds %s\n", positional[0].c_str());
    return 1;
  }
  TPrintingSearch search;
  search.TextSearch = textSearch;
  search.IgnoreCase = !caseSensitive;
  search.RunSearch(*start, positional[1], text);
  search.Flush();
  std::fflush(stdout);
  std::fprintf(stderr, "%zu found; %s\n", search.Count(), search.CompletionText().c_str());
  return 0;
}

HVTOOL_COMMAND("search", "START PATTERN [--text STRING] [--case]", SearchCommand);

}  // namespace
