/*
 * Listeners sit in one process-wide map keyed by rising ids, so a broadcast calls them in the
 * order they were added.
 */
#include "platform/win/ini_change.h"

#include <map>

namespace win {

namespace {

std::map<int, IniChangeListener>& Listeners() {
  static std::map<int, IniChangeListener> listeners;
  return listeners;
}

}  // namespace

int AddIniChangeListener(IniChangeListener listener) {
  // Ids start at 1 and are not reused after a removal.
  static int next = 0;
  Listeners()[++next] = std::move(listener);
  return next;
}

void RemoveIniChangeListener(int id) { Listeners().erase(id); }

void BroadcastIniChange(const std::string& section) {
  const auto copy = Listeners();  // a listener may remove itself
  for (const auto& [id, listener] : copy) listener(section);
}

}  // namespace win
