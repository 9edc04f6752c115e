#pragma once
#include <functional>
#include <string>

namespace win {

// WM_WININICHANGE: the notification every top-level window gets when a
// section of the system's settings changed. Here the windows of this
// process that care register a listener; Broadcast calls each with the
// section's name.
using IniChangeListener = std::function<void(const std::string& section)>;
int AddIniChangeListener(IniChangeListener listener);  // returns an id for Remove
void RemoveIniChangeListener(int id);
void BroadcastIniChange(const std::string& section);

}  // namespace win
