// hvtool search START PATTERN [--text STRING] [--case] [-0]
// Runs the File Search engine from START (a host path, mapped through the
// drive table, or a DOS path) and prints the results in the order found on
// standard output and nothing else there, one a line as printed_results.h
// says (or NUL-ended with -0); the count and what could not be read go to
// standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "printed_results.h"
#include "search/search_engine.h"

namespace {

constexpr const char* kUsage =
    "START PATTERN [--text STRING] [--case] [-0]\n"
    "      results on stdout, one a line: a control character, or a | that begins no escape,\n"
    "      is written |XX as DOS names write \\ : * ? | (|XX is the byte XX); -0: each result\n"
    "      as it is, ended by NUL. The count goes to stderr. An empty --text is refused.";

class TPrintingSearch final : public TSearchEngine {
 public:
  explicit TPrintingSearch(bool nulEnded) : printer_(nulEnded) {}
  bool Finish() { return printer_.Finish(); }
  std::size_t Count() const { return count_; }

 protected:
  void AddResult(const std::string& path) override {
    printer_.Add(path);
    ++count_;
  }

 private:
  hvtool::ResultPrinter printer_;
  std::size_t count_ = 0;
};

int SearchCommand(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  const bool nulEnded = hvtool::TakeNulOption(args);
  std::vector<std::string> positional;
  std::string text;
  bool textSearch = false, caseSensitive = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--text") {
      if (i + 1 >= args.size()) return hvtool::UsageError("search: --text needs a value");
      textSearch = true;
      text = args[++i];
      // The window's search finds nothing for an empty text; asked for on
      // the command line, that is a mistake worth saying.
      if (text.empty()) return hvtool::UsageError("search: --text needs a text that is not empty");
    } else if (args[i] == "--case") {
      caseSensitive = true;
    } else if (args[i].rfind("--", 0) == 0) {
      return hvtool::UsageError("search: unknown option " + args[i]);
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) return hvtool::UsageError(std::string("usage: search ") + kUsage);
  const std::optional<std::string> start = hvtool::DosPathArgument(positional[0]);
  if (!start) {
    std::fprintf(stderr, "hvtool search: no drive holds %s\n", positional[0].c_str());
    return 1;
  }
  TPrintingSearch search(nulEnded);
  search.TextSearch = textSearch;
  search.IgnoreCase = !caseSensitive;
  search.RunSearch(*start, positional[1], text);
  if (!search.Finish()) {
    std::fprintf(stderr, "hvtool search: the results could not be written\n");
    return 1;
  }
  std::fprintf(stderr, "%zu found; %s\n", search.Count(), search.CompletionText().c_str());
  return 0;
}

HVTOOL_COMMAND("search", kUsage, SearchCommand);

}  // namespace
