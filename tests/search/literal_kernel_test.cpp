// The literal search kernel and the block reading around it, with no file
// system: the vector scan and the portable one against a plain reference,
// and patterns at the seams between the blocks a file is read in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/file_system.h"
#include "search/literal_kernel.h"
#include "search/text_finder.h"

namespace {

using Method = LiteralKernel::Method;
constexpr Method kMethods[] = {Method::Fastest, Method::Sse2, Method::Portable};

unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? (unsigned char)(c | 0x20) : c; }

// The first occurrence the slow way: every position, every byte.
std::size_t Reference(const std::string& text, const std::string& pattern, bool ignoreCase) {
  if (pattern.empty() || text.size() < pattern.size()) return LiteralKernel::npos;
  for (std::size_t p = 0; p + pattern.size() <= text.size(); ++p) {
    std::size_t i = 0;
    while (i < pattern.size() && (ignoreCase ? FoldAscii((unsigned char)text[p + i]) == FoldAscii((unsigned char)pattern[i])
                                             : text[p + i] == pattern[i]))
      ++i;
    if (i == pattern.size()) return p;
  }
  return LiteralKernel::npos;
}

std::size_t FindIn(const std::string& text, const std::string& pattern, bool ignoreCase, Method method) {
  // A copy of exactly the text's size, so a read past its end is caught by
  // the sanitizers rather than hidden by the string's spare room.
  std::vector<unsigned char> bytes(text.begin(), text.end());
  return LiteralKernel(pattern, ignoreCase, method).Find(bytes.data(), bytes.size());
}

TEST(LiteralKernel, FindsTheFirstOccurrenceUnderTheCaseRule) {
  const std::string filler(100, '.');
  const std::size_t npos = LiteralKernel::npos;
  struct Case {
    const char* what;
    std::string text, pattern;
    bool ignoreCase;
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {"at the start", "needle" + filler, "needle", false, 0},
      {"at the very end", filler + "needle", "needle", false, 100},
      {"the text is the pattern", "needle", "needle", false, 0},
      {"text shorter than the pattern", "need", "needle", false, npos},
      {"empty pattern", filler, "", false, npos},
      {"empty text", "", "x", true, npos},
      {"one byte, exact", filler + "Q" + filler, "Q", false, 100},
      {"one byte, other case only", filler + "q", "Q", false, npos},
      {"one byte, ignoring case", filler + "q", "Q", true, 100},
      {"one byte, near miss", std::string(40, 'a') + "Zb", "z", true, 40},
      {"rare byte upper in the text", filler + "XYLOPHONE" + filler, "xylophone", true, 100},
      {"rare byte lower in the text", filler + "xylophone" + filler, "XYLOPHONE", true, 100},
      {"mixed cases", filler + "xYlOpHoNe", "XyLoPhOnE", true, 100},
      {"exact case refuses another case", filler + "Xylophone", "xylophone", false, npos},
      {"candidates that fail before the hit", std::string(60, 'q') + "qz" + filler, "qz", false, 60},
      {"first of two hits", filler + "abc" + filler + "abc", "abc", false, 100},
      {"hits overlapping", "aaaaab", "aab", false, 3},
      {"a long pattern", filler + std::string(40, 'k') + "end", std::string(40, 'k') + "end", true, 100},
      {"zero bytes compare exactly", std::string("x\0y\0z", 5) + filler, std::string("\0z", 2), false, 3},
      {"accented capital is no letter", filler + "caf\xC3\x89", "CAF\xC3\xA9", true, npos},
      {"accented letter matches itself", filler + "CAF\xC3\x89", "caf\xC3\x89", true, 100},
      {"bytes one case bit apart that are not letters", filler + "@[`{", "`{", true, 102},
      {"no fold of [ into {", filler + "[", "{", true, npos},
      {"0xC1 is not 0xE1", filler + "\xC1", "\xE1", true, npos},
  };
  for (const Case& c : cases)
    for (const Method method : kMethods)
      EXPECT_EQ(FindIn(c.text, c.pattern, c.ignoreCase, method), c.expected)
          << c.what << " (method " << int(method) << ")";
}

TEST(LiteralKernel, BothScansAgreeWithTheReferenceAtEveryLength) {
  // Small alphabets make many candidates and near misses; the letters at
  // the ends of A..Z and a..z and their neighbours test the fold; text
  // lengths run across the 16- and 32-position blocks of the vector scan,
  // and the pattern is often put in, at the very end too.
  std::mt19937 random(7);
  const std::string alphabets[] = {"ab", "aAzZ", std::string("@AZ[`az{\xC3\xA9\0", 11)};
  for (int round = 0; round < 6000; ++round) {
    const std::string& alphabet = alphabets[random() % 3];
    const auto pick = [&] { return alphabet[random() % alphabet.size()]; };
    std::string text(random() % 300, ' '), pattern(1 + (random() % 4 == 0 ? random() % 40 : random() % 5), ' ');
    std::generate(text.begin(), text.end(), pick);
    std::generate(pattern.begin(), pattern.end(), pick);
    const int put = int(random() % 3);  // 0: not put in, 1: at the end, 2: anywhere
    if (put) text.insert(put == 1 ? text.size() : random() % (text.size() + 1), pattern);
    const bool ignoreCase = random() % 2 == 1;
    for (const Method method : kMethods)
      ASSERT_EQ(FindIn(text, pattern, ignoreCase, method), Reference(text, pattern, ignoreCase))
          << "text '" << text << "' pattern '" << pattern << "' ignoring case " << ignoreCase << " method "
          << int(method);
  }
}

TEST(LiteralKernel, ScansForTheRarestBytesOfThePattern) {
  struct Case {
    std::string pattern;
    bool ignoreCase;
    std::size_t rare, second;
  };
  const std::vector<Case> cases = {
      {"the quiz", false, 7, 4},  // z, then q
      {"zzzz", false, 0, 3},      // one byte value: two offsets of it
      {"e", true, 0, 0},
      {"Hello", false, 0, 2},     // a capital is rarer than any small letter
      {"Hello", true, 2, 0},      // not without regard to case: then l, and h
  };
  for (const Case& c : cases) {
    const LiteralKernel k(c.pattern, c.ignoreCase);
    EXPECT_EQ(k.RareOffset(), c.rare) << c.pattern;
    EXPECT_EQ(k.SecondRareOffset(), c.second) << c.pattern;
  }
}

// A file held in memory, read as a drive's file is: full blocks until its end.
class MemoryStream final : public dos::FileStream {
 public:
  explicit MemoryStream(std::string data, bool failSecondRead = false)
      : data_(std::move(data)), failSecondRead_(failSecondRead) {}
  std::size_t Read(void* buf, std::size_t n) override {
    if (failSecondRead_ && ++reads_ == 2) dos::RaiseInOutError(dos::deReadFault);
    const std::size_t got = std::min(n, data_.size() - pos_);
    std::memcpy(buf, data_.data() + pos_, got);
    pos_ += got;
    return got;
  }
  void Write(const void*, std::size_t) override { dos::RaiseInOutError(dos::deAccessDenied); }
  std::int64_t Seek(std::int64_t offset) override { return std::int64_t(pos_ = std::size_t(offset)); }
  std::int64_t Size() override { return std::int64_t(data_.size()); }
  void Truncate() override {}
  void SetTime(dos::PackedDateTime, std::int64_t) override {}
  void Close() override {}

 private:
  std::string data_;
  std::size_t pos_ = 0;
  bool failSecondRead_;
  int reads_ = 0;
};

TEST(ScanStream, FindsPatternsAcrossTheSeamsBetweenBlocks) {
  const std::string pattern = "Seam-Pattern";
  const std::size_t m = pattern.size();
  const std::string longPattern = std::string(kSearchBlock + 100, 'L') + "!";
  struct Case {
    const char* what;
    std::string file, text;
    bool ignoreCase;
    TScanOutcome expected;
  };
  const std::vector<Case> cases = {
      {"only the last byte past the seam", std::string(kSearchBlock - (m - 1), '.') + pattern + "..", pattern, false,
       TScanOutcome::Found},
      {"only the first byte before the seam", std::string(kSearchBlock - 1, '.') + pattern, pattern, false,
       TScanOutcome::Found},
      {"across the seam, other case", std::string(kSearchBlock - 4, '.') + "SEAM-PATTERN", pattern, true,
       TScanOutcome::Found},
      {"right after the seam", std::string(kSearchBlock, '.') + pattern, pattern, false, TScanOutcome::Found},
      {"across the second seam", std::string(2 * kSearchBlock - 5, '.') + pattern, pattern, false,
       TScanOutcome::Found},
      {"a pattern longer than a block", "x" + longPattern + "x", longPattern, false, TScanOutcome::Found},
      {"a pattern longer than the file", "LLLL", longPattern, false, TScanOutcome::NotFound},
      {"split parts do not join into a match", std::string(kSearchBlock - 4, '.') + "Seam" + "x" + "-Pattern",
       pattern, false, TScanOutcome::NotFound},
      {"exactly one block, no text", std::string(kSearchBlock, '.'), pattern, false, TScanOutcome::NotFound},
      {"empty file", "", pattern, false, TScanOutcome::NotFound},
  };
  for (const Case& c : cases) {
    MemoryStream file(c.file);
    std::vector<unsigned char> buffer;
    EXPECT_EQ(ScanStream(file, TTextPattern(c.text, c.ignoreCase), buffer, nullptr), c.expected) << c.what;
  }
}

TEST(ScanStream, StopsBetweenBlocksAndReportsReadFailures) {
  const std::string file = std::string(3 * kSearchBlock, '.') + "needle";
  const TTextPattern pattern("needle", true);
  std::vector<unsigned char> buffer;
  int asked = 0;
  MemoryStream stopped(file);
  EXPECT_EQ(ScanStream(stopped, pattern, buffer, [&] { return ++asked < 2; }), TScanOutcome::Stopped);
  EXPECT_EQ(asked, 2) << "asked once after each block read";
  MemoryStream failing(file, true);
  EXPECT_EQ(ScanStream(failing, pattern, buffer, nullptr), TScanOutcome::Unreadable);
  MemoryStream whole(file);
  EXPECT_EQ(ScanStream(whole, pattern, buffer, [] { return true; }), TScanOutcome::Found) << "the buffer is reused";
}

}  // namespace
