// SPDX-License-Identifier: MIT
#include "platform/HostLookup.h"

#include <QLoggingCategory>

#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

Q_LOGGING_CATEGORY(lcHostLookup, "wirevane.platform.hostlookup", QtWarningMsg)

// Each lookup runs the blocking resolver on a thread of its own, detached, because the resolver
// cannot be interrupted: a cancelled lookup is only forgotten, and its thread ends when the
// resolver returns, touching nothing but this service.
class ThreadHostLookups final : public HostLookups {
 public:
  Started Start(MessageWindow* window, uint32_t message, const QString& name) override {
    // Without a window the outcome could never be told.
    if (!window) return {0, LookupError::InvalidArgument};
    const LookupId id = Register(window, message);
    try {
      std::thread([this, id, name] { Resolve(id, name); }).detach();
    } catch (const std::system_error& error) {
      qCWarning(lcHostLookup) << "cannot start a lookup thread:" << error.what();
      Forget(id);
      return {0, LookupError::NoBuffers};
    }
    return {id, 0};
  }

  uint16_t Cancel(LookupId id) override { return Forget(id) ? 0 : LookupError::AlreadyDone; }

 private:
  struct Pending {
    MessageWindow* window;
    uint32_t message;
  };

  LookupId Register(MessageWindow* window, uint32_t message) {
    const std::lock_guard lock(mutex_);
    pending_.emplace(++lastId_, Pending{window, message});
    return lastId_;
  }

  bool Forget(LookupId id) {
    const std::lock_guard lock(mutex_);
    return pending_.erase(id) == 1;
  }

  // Posting under the lock: a window's owner cancels before it destroys the window, so a window
  // still registered here is alive.
  void Resolve(LookupId id, const QString& name) {
    const HostEntry entry = HostNames::Default().Resolve(name);
    const std::lock_guard lock(mutex_);
    const auto pending = pending_.find(id);
    if (pending == pending_.end()) return;
    pending->second.window->Post(pending->second.message, id,
                                 PackLookupCompletion({entry.error, entry.address}));
    pending_.erase(pending);
  }

  std::mutex mutex_;
  std::map<LookupId, Pending> pending_;
  LookupId lastId_ = 0;
};

}  // namespace

// Never destroyed: lookup threads still resolving at exit come back to it.
HostLookups& HostLookups::Default() {
  static HostLookups* const lookups = new ThreadHostLookups;
  return *lookups;
}
