/*
 * Turns a DDE execute string into commands with their arguments, and writes single arguments in a
 * form the same grammar reads back. ParseDdeCommands drives one Reader, a cursor whose methods
 * consume what they match and leave the position at the next unread character. The first step that
 * fails to match ends the parse with nothing, so commands already gathered are dropped as well.
 */
#include "platform/win/dde_commands.h"

namespace win {

namespace {

constexpr std::string_view kReserved = "\"(),[]";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  std::string Name() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsLetter(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }
  // Text after a closing quote is left unread, so "a"b fails in the caller, which finds neither a
  // comma nor a parenthesis. The text "a ""b""" gives a "b".
  std::optional<std::string> Argument() {
    SkipBlanks();
    std::string arg;
    if (Take('"')) {
      for (;;) {
        if (pos_ == text_.size()) return std::nullopt;
        const char c = text_[pos_++];
        if (c != '"') {
          arg += c;
        } else if (Take('"')) {
          arg += '"';
        } else {
          break;
        }
      }
    } else {
      while (pos_ < text_.size() && kReserved.find(text_[pos_]) == std::string_view::npos) arg += text_[pos_++];
      while (!arg.empty() && IsBlank(arg.back())) arg.pop_back();
    }
    SkipBlanks();
    return arg;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<DdeCommand>> ParseDdeCommands(std::string_view text) {
  Reader in(text);
  std::vector<DdeCommand> commands;
  do {
    DdeCommand command;
    if (!in.Take('[')) return std::nullopt;
    command.name = in.Name();
    if (command.name.empty()) return std::nullopt;
    if (in.Take('(')) {
      in.SkipBlanks();
      // Tested before the loop because Argument accepts empty text: "()" would otherwise give one
      // empty argument, as "(a,)" gives "a" and an empty one.
      if (!in.Take(')')) {
        do {
          auto arg = in.Argument();
          if (!arg) return std::nullopt;
          command.args.push_back(std::move(*arg));
        } while (in.Take(','));
        if (!in.Take(')')) return std::nullopt;
      }
    }
    if (!in.Take(']')) return std::nullopt;
    commands.push_back(std::move(command));
  } while (!in.AtEnd());
  return commands;
}

std::string QuoteDdeArgument(std::string_view arg) {
  // Emptiness comes first, since front() and back() need at least one character.
  const bool quote = arg.empty() || IsBlank(arg.front()) || IsBlank(arg.back()) ||
                     arg.find_first_of(kReserved) != std::string_view::npos;
  if (!quote) return std::string(arg);
  std::string out = "\"";
  for (const char c : arg) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace win
