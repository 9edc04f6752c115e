// hvtool dos dir PATTERN [ATTRMASK] | dos fullpath PATH: the DOS layer on the
// default drive table.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "platform/dos/dos_system.h"

namespace {

int Dir(const std::string& pattern, int mask) {
  dos::TSearchRec rec;
  int r = dos::FindFirst(pattern, mask, rec);
  // No match at all is not a failure: the loop below then prints nothing and the result is 0.
  if (r != 0 && r != dos::deNoMoreFiles) {
    std::fprintf(stderr, "hvtool dos dir: %s\n", dos::InOutErrorMessage(r).c_str());
    return 1;
  }
  for (; r == 0; r = dos::FindNext(rec))
    std::printf("%s %02X %lld %08X\n", rec.Name.c_str(), unsigned(rec.Attr), static_cast<long long>(rec.Size),
                unsigned(rec.Time));
  dos::FindClose(rec);
  return 0;
}

int DosCommand(const std::vector<std::string>& args) {
  if (args.size() >= 2 && args.size() <= 3 && args[0] == "dir") {
    int mask = dos::faAnyFile;
    // Base 0 lets the prefix choose: 0x10, 020 and 16 give the same mask. Text that is no number
    // throws, which main reports with exit code 1.
    if (args.size() == 3) mask = int(std::stoul(args[2], nullptr, 0));
    return Dir(args[1], mask);
  }
  if (args.size() == 2 && args[0] == "fullpath") {
    std::printf("%s\n", dos::ExpandFileName(args[1]).c_str());
    return 0;
  }
  // Reached by an unknown verb and by a wrong operand count, such as fullpath without PATH.
  return hvtool::UsageError("usage: dos dir PATTERN [ATTRMASK] | dos fullpath PATH");
}

HVTOOL_COMMAND("dos", "dir PATTERN [ATTRMASK] | fullpath PATH", DosCommand);

}  // namespace
