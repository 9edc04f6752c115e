#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

// Writing freedesktop Desktop Entry files (.desktop, .directory).

// A value of type string or localestring as the file holds it: backslash,
// newline, tab and carriage return escaped, a leading space as "\s" (it
// would be stripped otherwise). Nothing when the text cannot be held at
// all: it is not UTF-8 or holds another control character.
std::optional<std::string> DesktopStringValue(std::string_view text);

// One argument of an Exec command line, before the file's string escaping:
// quoted in double quotes when it is empty or holds a reserved character
// (space, tab, newline, the quotes " and ', backslash, > < ~ | & ; $ * ? #
// ( ) and `), with " ` $ and backslash escaped by a backslash inside the
// quotes; every "%" doubled, so no text is taken for a field code.
std::string QuoteExecArgument(std::string_view arg);

// The Exec value (escaped for the file) that runs argv[0] with the other
// arguments exactly as given, each one argument, with no shell involved.
// Nothing when argv is empty, the program holds "=" (the format does not
// allow one there) or an argument cannot be held (see DesktopStringValue).
std::optional<std::string> ExecValue(const std::vector<std::string>& argv);

// The text of a file with one "[Desktop Entry]" group holding the keys in
// the order given; values must already be escaped.
std::string DesktopEntryText(const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace win
