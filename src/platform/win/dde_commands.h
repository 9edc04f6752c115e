#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// One command of a Program Manager execute string: "[Name(arg1,arg2)]".
struct DdeCommand {
  std::string name;
  std::vector<std::string> args;
};

// Reads an execute string: one or more commands, each "[" name "]" or
// "[" name "(" arguments ")" "]", nothing before, between or after them.
// A name is letters only. Arguments are separated by commas; "()" holds
// none. An argument is either bare text without any of  " ( ) , [ ]
// (spaces and tabs around it are not part of it) or a quoted text "..."
// in which "" stands for one quote. Anything else makes the whole string
// unreadable (nothing), so no part of a malformed string is carried out.
std::optional<std::vector<DdeCommand>> ParseDdeCommands(std::string_view text);

// An argument as ParseDdeCommands reads it back unchanged: bare when it
// can be, otherwise quoted (empty text, a reserved character, or spaces or
// tabs at either end).
std::string QuoteDdeArgument(std::string_view arg);

}  // namespace win
