/*
 * Builds desktop entry text from plain strings, with two layers of escaping for command lines.
 * ExecValue quotes each argument for the Exec syntax, joins them with spaces and then escapes the
 * whole line as a string value; a reader undoes the layers in reverse order. Thus the argument a$b
 * becomes "a\$b" and stands in the file as "a\\$b".
 */
#include "platform/win/desktop_entry.h"

namespace win {

namespace {

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // C0 and C1 could only start overlong forms, so two-byte sequences need no check below.
      extra = 1, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, code = c & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the last byte needed: E2 82 alone gives 0 + 2 >= 2 and is refused.
    if (i + std::size_t(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      code = code << 6 | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += std::size_t(extra) + 1;
  }
  return true;
}

constexpr std::string_view kExecReserved = " \t\n\"'\\><~|&;$*?#()`";

}  // namespace

std::optional<std::string> DesktopStringValue(std::string_view text) {
  if (!IsValidUtf8(text)) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ':
        out += i == 0 ? "\\s" : " ";
        break;
      default:
        // The cast keeps UTF-8 bytes from 0x80 up out of this test where char is signed.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
        out += c;
    }
  }
  return out;
}

std::string QuoteExecArgument(std::string_view arg) {
  const bool quote = arg.empty() || arg.find_first_of(kExecReserved) != std::string_view::npos;
  std::string out;
  if (quote) out += '"';
  for (const char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    // Doubling applies with or without quotes: 50% becomes 50%% and stays bare.
    if (c == '%') out += '%';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

std::optional<std::string> ExecValue(const std::vector<std::string>& argv) {
  // The first argument is not empty and QuoteExecArgument turns an empty one into "", so an empty
  // line below means that no argument has been written yet.
  if (argv.empty() || argv.front().empty() || argv.front().find('=') != std::string::npos) return std::nullopt;
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    line += QuoteExecArgument(arg);
  }
  return DesktopStringValue(line);
}

std::string DesktopEntryText(const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string text = "[Desktop Entry]\n";
  for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
  return text;
}

}  // namespace win
