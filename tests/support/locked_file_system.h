#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/host_file_system.h"

namespace hvtest {

// A host drive that a test changes in one respect: every call goes to the
// host file system, except those a subclass takes over. Tree walks list
// through List, so what a subclass does there holds for them too.
class HostDriveWrapper : public dos::FileSystem {
 public:
  explicit HostDriveWrapper(std::string root) : host_(std::move(root)) {}
  dos::NameRules Rules() const override { return host_.Rules(); }
  bool Ready() override { return host_.Ready(); }
  std::vector<dos::DirEntry> List(const dos::RelPath& dir) override { return host_.List(dir); }
  std::optional<dos::DirEntry> Lookup(const dos::RelPath& p) override { return host_.Lookup(p); }
  void SetAttr(const dos::RelPath& p, std::uint8_t a) override { host_.SetAttr(p, a); }
  std::unique_ptr<dos::FileStream> Open(const dos::RelPath& p, dos::OpenMode m) override { return host_.Open(p, m); }
  void Remove(const dos::RelPath& p) override { host_.Remove(p); }
  void Rename(const dos::RelPath& a, const dos::RelPath& b) override { host_.Rename(a, b); }
  void MakeDir(const dos::RelPath& p) override { host_.MakeDir(p); }
  void RemoveDir(const dos::RelPath& p) override { host_.RemoveDir(p); }
  dos::SpaceInfo Space() override { return host_.Space(); }
  std::optional<dos::EntryId> Identity(const dos::RelPath& p) override { return host_.Identity(p); }
  std::uint8_t MediaByte() override { return host_.MediaByte(); }
  std::optional<std::string> HostPath(const dos::RelPath& p) const override { return host_.HostPath(p); }

 protected:
  dos::HostFileSystem host_;
};

// A host drive on which every directory named "locked" cannot be listed,
// as a directory without read permission is for a user (tests may run as
// root, whom permissions do not stop).
class LockedDirectories final : public HostDriveWrapper {
 public:
  using HostDriveWrapper::HostDriveWrapper;
  std::vector<dos::DirEntry> List(const dos::RelPath& dir) override {
    if (!dir.empty() && dir.back() == "locked") dos::RaiseInOutError(dos::deAccessDenied);
    return host_.List(dir);
  }
};

}  // namespace hvtest
