#include "platform/dos/floppy_drive.h"

#include "platform/dos/dos_error.h"

namespace dos {

namespace {

// A floppy drive without a disk: every access fails as an empty drive does.
class EmptyFloppy final : public FileSystem {
 public:
  NameRules Rules() const override { return kFatNameRules; }
  bool Ready() override { return false; }
  std::vector<DirEntry> List(const RelPath&) override { RaiseInOutError(deNotReady); }
  std::optional<DirEntry> Lookup(const RelPath&) override { RaiseInOutError(deNotReady); }
  void SetAttr(const RelPath&, std::uint8_t) override { RaiseInOutError(deNotReady); }
  std::unique_ptr<FileStream> Open(const RelPath&, OpenMode) override { RaiseInOutError(deNotReady); }
  void Remove(const RelPath&) override { RaiseInOutError(deNotReady); }
  void Rename(const RelPath&, const RelPath&) override { RaiseInOutError(deNotReady); }
  void MakeDir(const RelPath&) override { RaiseInOutError(deNotReady); }
  void RemoveDir(const RelPath&) override { RaiseInOutError(deNotReady); }
  SpaceInfo Space() override { RaiseInOutError(deNotReady); }
  std::uint8_t MediaByte() override { RaiseInOutError(deNotReady); }
};

}  // namespace

void ConfigureFloppyUnit(int, int, const std::string&) {}

std::unique_ptr<FileSystem> MakeFloppyFileSystem(int) { return std::make_unique<EmptyFloppy>(); }

}  // namespace dos
