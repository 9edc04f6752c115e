#pragma once
#include <string>

// The desktop option "Move deleted files to the Trash" (on by default).
// The settings file's records have no room for it, so it is kept as the
// key "move-deleted-to-trash" of platform.conf in the platform config
// directory, beside the platform's other settings, and written as soon as
// it changes.
bool MoveDeletedToTrash();
// Sets the option and stores it; false (and the option unchanged in the
// file, though in force for this run) when the file cannot be written.
bool SetMoveDeletedToTrash(bool on);

// The option's key in a platform.conf text: the value it holds (true when
// the key is absent or its value is not "no"), and the text with the key
// set, every other line kept as it was.
bool TrashOptionIn(const std::string& confText);
std::string WithTrashOption(const std::string& confText, bool on);
