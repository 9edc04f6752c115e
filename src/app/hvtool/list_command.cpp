// hvtool list DIR [--sort name|date|type|size] [--order dirs|files|mixed]
//                 [--mask M] [--attr N] [-0]
// Prints a file list column's entry texts in list order, read and ordered
// by the code the browse panel's lists use, in the names-list form (space,
// "%", brackets and control characters as %XX), so each is one line. With
// -0 each entry is printed with those escapes decoded and ended by NUL.
// DIR is a host path (mapped through the drive table) or a DOS path.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "browse/directory_reader.h"
#include "command.h"
#include "platform/dos/dos_system.h"
#include "printed_results.h"

namespace {

int Index(const std::string& value, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* n : names) {
    if (value == n) return i;
    ++i;
  }
  return -1;
}

// The search mask of a list for the preference's attribute bits (1 read-only,
// 2 hidden, 4 system, 32 archive): directories always, the others as given.
int SearchMask(int attributes) { return 0x10 | (attributes & (0x01 | 0x02 | 0x04 | 0x20)); }

constexpr const char* kUsage =
    "DIR [--sort name|date|type|size] [--order dirs|files|mixed] [--mask M] [--attr N] [-0]\n"
    "      the column's entries, one a line, as the column has them: space, %, [, ] and control\n"
    "      characters written %XX; -0: each entry with those decoded, ended by NUL";

int ListCommand(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  const bool nulEnded = hvtool::TakeNulOption(args);
  if (args.empty()) return hvtool::UsageError(std::string("usage: list ") + kUsage);
  std::string dir = args[0], mask = "*.*";
  int sortKey = 0, listOrder = 0, attributes = 33;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i + 1 >= args.size()) return hvtool::UsageError("list: " + args[i] + " needs a value");
    const std::string& option = args[i];
    const std::string& value = args[++i];
    if (option == "--sort") {
      sortKey = Index(value, {"name", "date", "type", "size"});
      if (sortKey < 0) return hvtool::UsageError("list: --sort name|date|type|size");
    } else if (option == "--order") {
      listOrder = Index(value, {"dirs", "files", "mixed"});
      if (listOrder < 0) return hvtool::UsageError("list: --order dirs|files|mixed");
    } else if (option == "--mask") {
      mask = value;
    } else if (option == "--attr") {
      attributes = int(std::stoul(value, nullptr, 0));
    } else {
      return hvtool::UsageError("list: unknown option " + option);
    }
  }
  if (const std::optional<std::string> dosPath = hvtool::DosPathArgument(dir)) {
    dir = *dosPath;
  } else {
    std::fprintf(stderr, "hvtool list: no drive holds %s\n", dir.c_str());
    return 1;
  }
  int readError = 0;
  const std::vector<TListEntry> entries =
      ReadDirectory(dir, SearchMask(attributes), mask, sortKey, listOrder, &readError);
  if (readError != 0) {
    std::fprintf(stderr, "hvtool list: %s: %s\n", dir.c_str(), dos::InOutErrorMessage(readError).c_str());
    return 1;
  }
  hvtool::ResultPrinter printer(nulEnded);
  for (const TListEntry& e : entries) printer.Add(nulEnded ? dos::UnescapeEntryName(e.Text) : e.Text);
  const bool written = printer.Finish();
  // The process ends here, its entries not given back one by one: for a
  // million of them that, and the allocator tidying its free lists at the
  // exit after it, takes a fifth of the whole run and returns nothing the
  // exit does not.
  if (!written) std::fprintf(stderr, "hvtool list: the list could not be written\n");
  std::_Exit(written ? 0 : 1);
}

HVTOOL_COMMAND("list", kUsage, ListCommand);

}  // namespace
