#pragma once
// The candidate scan of LiteralKernel, written once for any vector width:
// each translation unit that includes this instantiates it with its own
// vector type (literal_kernel.cpp with SSE2, literal_kernel_avx2.cpp with
// AVX2, compiled for that instruction set). Nothing here may include the
// standard library: a unit compiled for AVX2 must not emit inline library
// code that the rest of the program would then share.
#include <cstddef>

namespace literal_scan {

inline constexpr std::size_t kNone = std::size_t(-1);

// Two bytes a match must have at two offsets: folded bytes and the case
// bit (0x20 for a letter compared without regard to case, else 0) that is
// set in the text's byte before the compare.
struct PairSpec {
  std::size_t offset1, offset2;
  unsigned char byte1, byte2;
  unsigned char case1, case2;
};

// The next position from `from` on, below `positions`, where both bytes
// stand at their offsets; kNone when there is none. positions must be at
// least V::kWidth. V provides: Vec, kWidth, Splat, Load, Hits (the lanes
// where a loaded text, its case bit set, equals a byte), Or and Mask.
template <class V>
std::size_t NextPair(const unsigned char* data, std::size_t from, std::size_t positions, const PairSpec& s) {
  constexpr std::size_t W = V::kWidth;
  const typename V::Vec b1 = V::Splat(s.byte1), b2 = V::Splat(s.byte2);
  const typename V::Vec c1 = V::Splat(s.case1), c2 = V::Splat(s.case2);
  const unsigned char* const at1 = data + s.offset1;
  const unsigned char* const at2 = data + s.offset2;
  const auto hits = [&](std::size_t p) {
    return V::And(V::Hits(V::Load(at1 + p), c1, b1), V::Hits(V::Load(at2 + p), c2, b2));
  };
  std::size_t p = from;
  // Four vectors a round, tested together: candidates are rare.
  for (; p + 4 * W <= positions; p += 4 * W) {
    const typename V::Vec h0 = hits(p), h1 = hits(p + W), h2 = hits(p + 2 * W), h3 = hits(p + 3 * W);
    if (V::Mask(V::Or(V::Or(h0, h1), V::Or(h2, h3))) == 0) continue;
    if (const auto m = V::Mask(h0)) return p + std::size_t(__builtin_ctzll(m));
    if (const auto m = V::Mask(h1)) return p + W + std::size_t(__builtin_ctzll(m));
    if (const auto m = V::Mask(h2)) return p + 2 * W + std::size_t(__builtin_ctzll(m));
    return p + 3 * W + std::size_t(__builtin_ctzll(V::Mask(h3)));
  }
  for (; p + W <= positions; p += W)
    if (const auto m = V::Mask(hits(p))) return p + std::size_t(__builtin_ctzll(m));
  if (p == positions) return kNone;
  // The last positions, in one vector that ends at the last of them; the
  // lanes before p were looked at already.
  const std::size_t q = positions - W;
  const unsigned long long m = (unsigned long long)V::Mask(hits(q)) >> (p - q) << (p - q);
  return m ? q + std::size_t(__builtin_ctzll(m)) : kNone;
}

// The AVX2 instantiation (literal_kernel_avx2.cpp); call only where the
// processor has AVX2.
std::size_t NextPairAvx2(const unsigned char* data, std::size_t from, std::size_t positions, const PairSpec& s);
// The SSE2 instantiation (literal_kernel.cpp), on x86-64.
std::size_t NextPairSse2(const unsigned char* data, std::size_t from, std::size_t positions, const PairSpec& s);

}  // namespace literal_scan
