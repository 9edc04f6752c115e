#pragma once
#include <string>
#include <string_view>
#include <vector>

// How list and search print their results: one result a line, or with -0
// each ended by a NUL byte (as find -print0 does) and written as it is.
//
// On a line, each control character (bytes 01 to 1F and 7F) of a result is
// written as "|" and two hex digits, the form in which DOS names already
// carry "\", ":", "*", "?" and "|" (a host name "a\b" is "a|5Cb"), and a "|"
// that begins none of those escapes is written "|7C". So a result is always
// one line, every "|" on it begins an escape, and "|XX" stands for the byte
// XX: decoding the escapes of each name gives its bytes back. Bytes that
// are not valid UTF-8 are printed as they are.
namespace hvtool {

// Takes every "-0" out of args; whether there was one.
bool TakeNulOption(std::vector<std::string>& args);

// Appends a result as a line, with its line end.
void AppendResultLine(std::string& out, std::string_view result);

// Collects results and writes them to standard output in large pieces.
class ResultPrinter {
 public:
  explicit ResultPrinter(bool nulEnded) : nulEnded_(nulEnded) {}
  void Add(std::string_view result);
  // Writes what is left; false when standard output could not take it all.
  bool Finish();

 private:
  void Write();
  std::string out_;
  bool nulEnded_;
  bool failed_ = false;
};

}  // namespace hvtool
