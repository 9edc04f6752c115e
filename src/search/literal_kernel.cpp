#include "search/literal_kernel.h"

#include <array>
#include <cstring>

#include "search/literal_pair_scan.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#define HV_HAVE_SSE2 1
#endif

namespace {

bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
unsigned char Fold(unsigned char c) { return IsUpper(c) ? (unsigned char)(c | 0x20) : c; }

// How common each byte is in the files people search (text, source code,
// documents and binaries alike), on a scale of 0 (rare) to 255 (everywhere).
// Only the order matters: it decides which bytes of a pattern are scanned for.
std::array<unsigned char, 256> MakeCommonness() {
  std::array<unsigned char, 256> score{};
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20 || c == 0x7F) score[c] = 60;  // control characters
    else if (c < 0x80) score[c] = 100;          // printable ASCII not listed below
    else if (c < 0xC0) score[c] = 95;           // continuation bytes of UTF-8 sequences
    else if (c < 0xE0) score[c] = 85;           // leads of two-byte sequences
    else score[c] = 70;                         // leads of longer sequences, rare code pages
  }
  // Lower-case letters in the order of their frequency in English text;
  // their capitals are a good deal rarer.
  const char* letters = "etaoinsrhldcumfpgwybvkxjqz";
  for (int i = 0; letters[i]; ++i) {
    score[(unsigned char)letters[i]] = (unsigned char)(250 - 4 * i);
    score[(unsigned char)letters[i] - 0x20] = (unsigned char)(160 - 4 * i);
  }
  const struct {
    const char* bytes;
    unsigned char score;
  } groups[] = {
      {" ", 255}, {"\n", 200}, {".,", 190}, {"0", 180}, {"1\t", 175}, {"2/", 165}, {"_(=)", 160},
      {"-3456789", 150}, {";\":", 150}, {"*'\r", 140}, {"{}", 135}, {"<>[]", 130}, {"#+", 125},
      {"&!?\\", 110}, {"%|", 100}, {"@$", 90}, {"~", 70}, {"^`", 60},
  };
  for (const auto& g : groups)
    for (const char* b = g.bytes; *b; ++b) score[(unsigned char)*b] = g.score;
  score[0x00] = 230;  // binary files are full of zeros
  score[0xFF] = 180;
  score[0xC3] = 110;  // the lead byte of accented Latin letters
  return score;
}

const std::array<unsigned char, 256> kCommonness = MakeCommonness();

// A byte's commonness as the scan meets it: without regard to case a
// letter is met in both its cases.
int Commonness(unsigned char folded, bool ignoreCase) {
  if (ignoreCase && IsLower(folded)) return kCommonness[folded] + kCommonness[folded - 0x20] / 4;
  return kCommonness[folded];
}

}  // namespace

LiteralKernel::LiteralKernel(std::string_view pattern, bool ignoreCase, Method method)
    : needle_(pattern), ignoreCase_(ignoreCase), method_(method) {
#if HV_HAVE_SSE2
  vector_ = method != Method::Portable;
  avx2_ = method == Method::Fastest && __builtin_cpu_supports("avx2");
#endif
  if (ignoreCase_)
    for (char& c : needle_) c = char(Fold((unsigned char)c));
  const std::size_t m = needle_.size();
  if (m == 0) return;
  const auto at = [&](std::size_t i) { return (unsigned char)needle_[i]; };
  const auto rarer = [&](std::size_t i, std::size_t j) {
    return Commonness(at(i), ignoreCase_) < Commonness(at(j), ignoreCase_);
  };
  for (std::size_t i = 1; i < m; ++i)
    if (rarer(i, rare1_)) rare1_ = i;
  // The second byte is another byte value where the pattern has one, so
  // that each of the two compares weeds out positions of its own.
  rare2_ = rare1_ == 0 ? m - 1 : 0;
  bool other = at(rare2_) != at(rare1_);
  for (std::size_t i = 0; i < m; ++i) {
    if (i == rare1_ || at(i) == at(rare1_)) continue;
    if (!other || rarer(i, rare2_)) {
      rare2_ = i;
      other = true;
    }
  }
}

bool LiteralKernel::Matches(const unsigned char* at) const {
  const auto* p = reinterpret_cast<const unsigned char*>(needle_.data());
  const std::size_t m = needle_.size();
  if (!ignoreCase_) return std::memcmp(at, p, m) == 0;
  std::size_t i = 0;
#if HV_HAVE_SSE2
  // Sixteen bytes at a time: A..Z of the text turned into a..z, then compared.
  const __m128i bias = _mm_set1_epi8(char(0x80 - 'A')), limit = _mm_set1_epi8(char(26 - 128));
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (; i + 16 <= m; i += 16) {
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
    // text - 'A' below 26 (unsigned), compared signed once moved down by 128.
    const __m128i upper = _mm_cmplt_epi8(_mm_add_epi8(text, bias), limit);
    const __m128i folded = _mm_or_si128(text, _mm_and_si128(upper, caseBit));
    const __m128i want = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(folded, want)) != 0xFFFF) return false;
  }
#endif
  for (; i < m; ++i)
    if (Fold(at[i]) != p[i]) return false;
  return true;
}

std::size_t LiteralKernel::Find(const unsigned char* data, std::size_t n) const {
  if (needle_.empty() || n < needle_.size()) return npos;
  return vector_ && n - needle_.size() + 1 >= 16 ? FindVector(data, n) : FindPortable(data, n);
}

// memchr for the rarest byte (for a letter without regard to case, for
// each of its cases, the nearer hit taken), then a compare of the whole
// pattern where the hit puts it.
std::size_t LiteralKernel::FindPortable(const unsigned char* data, std::size_t n) const {
  const std::size_t m = needle_.size();
  const unsigned char rare = (unsigned char)needle_[rare1_];
  const bool twoCases = ignoreCase_ && IsLower(rare);
  // Offsets in data where the rare byte may stand: rare1_ .. n - m + rare1_.
  const unsigned char* from = data + rare1_;
  const unsigned char* const end = data + (n - m) + rare1_ + 1;
  const unsigned char* lower = nullptr;  // the next hit of each case, once searched
  const unsigned char* upper = nullptr;
  while (from < end) {
    const unsigned char* hit;
    if (!twoCases) {
      hit = static_cast<const unsigned char*>(std::memchr(from, rare, std::size_t(end - from)));
    } else {
      if (lower != end && (!lower || lower < from)) {
        lower = static_cast<const unsigned char*>(std::memchr(from, rare, std::size_t(end - from)));
        if (!lower) lower = end;
      }
      if (upper != end && (!upper || upper < from)) {
        upper = static_cast<const unsigned char*>(std::memchr(from, rare - 0x20, std::size_t(end - from)));
        if (!upper) upper = end;
      }
      hit = lower < upper ? lower : upper;
      if (hit == end) hit = nullptr;
    }
    if (!hit) return npos;
    const unsigned char* start = hit - rare1_;
    if (Matches(start)) return std::size_t(start - data);
    from = hit + 1;
  }
  return npos;
}

#if HV_HAVE_SSE2
namespace literal_scan {

namespace {

struct Sse2 {
  using Vec = __m128i;
  static constexpr std::size_t kWidth = 16;
  static Vec Splat(unsigned char b) { return _mm_set1_epi8(char(b)); }
  static Vec Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Vec Hits(Vec text, Vec caseBit, Vec byte) { return _mm_cmpeq_epi8(_mm_or_si128(text, caseBit), byte); }
  static Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
  static Vec Or(Vec a, Vec b) { return _mm_or_si128(a, b); }
  static unsigned Mask(Vec v) { return unsigned(_mm_movemask_epi8(v)); }
};

}  // namespace

std::size_t NextPairSse2(const unsigned char* data, std::size_t from, std::size_t positions, const PairSpec& s) {
  return NextPair<Sse2>(data, from, positions, s);
}

}  // namespace literal_scan

// The candidates from the vector scan (literal_pair_scan.h): the bytes at
// both rare offsets compared with their values, letters with the case bit
// set so that both cases compare equal; the whole pattern is compared only
// where both hold. The scan's loop holds no call, so its constants stay in
// registers; each candidate costs one call out and one back in.
std::size_t LiteralKernel::FindVector(const unsigned char* data, std::size_t n) const {
  const std::size_t positions = n - needle_.size() + 1;  // where the pattern may start
  const unsigned char b1 = (unsigned char)needle_[rare1_], b2 = (unsigned char)needle_[rare2_];
  const literal_scan::PairSpec spec{rare1_,
                                    rare2_,
                                    b1,
                                    b2,
                                    (unsigned char)(ignoreCase_ && IsLower(b1) ? 0x20 : 0),
                                    (unsigned char)(ignoreCase_ && IsLower(b2) ? 0x20 : 0)};
  const bool wide = avx2_ && positions >= 32;
  for (std::size_t from = 0; from < positions;) {
    const std::size_t at = wide ? literal_scan::NextPairAvx2(data, from, positions, spec)
                                : literal_scan::NextPairSse2(data, from, positions, spec);
    if (at == literal_scan::kNone) return npos;
    if (Matches(data + at)) return at;
    from = at + 1;
  }
  return npos;
}
#else
std::size_t LiteralKernel::FindVector(const unsigned char* data, std::size_t n) const {
  return FindPortable(data, n);
}
#endif
