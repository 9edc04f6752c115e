// hvtool ini-dump FILE: one line per 526-byte record of a settings file.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "platform/dos/dos_error.h"
#include "settings/ini_file.h"

namespace {

// Strings are printed raw, between quotes, so empty and stale values show.
int IniDump(const std::vector<std::string>& args) {
  if (args.size() != 1) return hvtool::UsageError("usage: ini-dump FILE");
  TIniFile ini(args[0]);
  ini.OpenRead();
  for (int n = 1;; ++n) {
    try {
      ini.ReadRec();
    } catch (const dos::EInOutError& e) {
      if (e.ErrorCode != dos::deReadBeyondEnd) throw;
      break;
    }
    const TIniRec& r = ini.IniRec;
    std::printf("%d %d %d %d %d %d %d %u \"%s\" \"%s\"\n", n, int(r.Int1), int(r.Int2), int(r.Int3), int(r.Int4),
                int(r.Int5), int(r.Int6), unsigned(r.Byte6), r.Str1.str().c_str(), r.Str2.str().c_str());
  }
  ini.CloseFile();
  return 0;
}

HVTOOL_COMMAND("ini-dump", "FILE", IniDump);

}  // namespace
