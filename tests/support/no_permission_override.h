#pragma once
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace hvtest {

// Root passes every permission check; a test of what permissions refuse
// takes that away from its own thread (and the threads it starts) for the
// life of the object, so the check runs as for any user, root included.
class NoPermissionOverride {
 public:
  NoPermissionOverride() {
    if (::geteuid() != 0) {
      applies_ = true;
      return;
    }
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = applies_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~NoPermissionOverride() {
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
  }
  NoPermissionOverride(const NoPermissionOverride&) = delete;
  NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

  // Whether permissions now hold for this thread.
  bool Applies() const { return applies_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false, applies_ = false;
};

}  // namespace hvtest
