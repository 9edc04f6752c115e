/*
 * Builds the printed form of results and hands it to standard output in pieces. Add puts a result
 * into out_ as an escaped line or as raw bytes with a NUL, Write empties out_ once it reaches 64
 * KiB, and Finish must come last or the remainder is lost.
 */
#include "printed_results.h"

#include <algorithm>
#include <cstdio>

#include "platform/dos/dos_path.h"
#include "platform/fat/hex_digits.h"

namespace hvtool {

namespace {

constexpr std::size_t kPiece = 1 << 16;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Whether s begins with one of the escapes DOS names are written with.
bool BeginsDosEscape(std::string_view s) {
  return s.size() >= 3 && dos::ShownName(s.substr(0, 3)) != s.substr(0, 3);
}

}  // namespace

bool TakeNulOption(std::vector<std::string>& args) {
  const auto end = std::remove(args.begin(), args.end(), "-0");
  const bool found = end != args.end();
  args.erase(end, args.end());
  return found;
}

void AppendResultLine(std::string& out, std::string_view result) {
  std::size_t plain = 0;  // start of the run not yet appended
  for (std::size_t i = 0; i < result.size(); ++i) {
    const auto c = static_cast<unsigned char>(result[i]);
    // "a|b" becomes "a|7Cb", while "a|5Cb" stays as it is because its bar begins an escape.
    if (!IsControl(c) && !(c == '|' && !BeginsDosEscape(result.substr(i)))) continue;
    out.append(result, plain, i - plain);
    out += '|';
    fat::AppendHexByte(out, c);
    plain = i + 1;
  }
  out.append(result, plain);
  out += '\n';
}

void ResultPrinter::Add(std::string_view result) {
  if (nulEnded_) {
    out_ += result;
    out_ += '\0';
  } else {
    AppendResultLine(out_, result);
  }
  if (out_.size() >= kPiece) Write();
}

void ResultPrinter::Write() {
  // A short write is remembered in failed_, since out_ is cleared either way and Finish reports
  // it.
  if (!out_.empty() && std::fwrite(out_.data(), 1, out_.size(), stdout) != out_.size()) failed_ = true;
  out_.clear();
}

bool ResultPrinter::Finish() {
  Write();
  return std::fflush(stdout) == 0 && !std::ferror(stdout) && !failed_;
}

}  // namespace hvtool
