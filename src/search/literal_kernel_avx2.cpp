// LiteralKernel's candidate scan, 32 positions at a time: this unit alone
// is compiled for AVX2 (src/CMakeLists.txt), and the kernel calls it only
// where the processor has it.
#if defined(__x86_64__)
#include <immintrin.h>

#include "search/literal_pair_scan.h"

namespace literal_scan {

namespace {

struct Avx2 {
  using Vec = __m256i;
  static constexpr std::size_t kWidth = 32;
  static Vec Splat(unsigned char b) { return _mm256_set1_epi8(char(b)); }
  static Vec Load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static Vec Hits(Vec text, Vec caseBit, Vec byte) { return _mm256_cmpeq_epi8(_mm256_or_si256(text, caseBit), byte); }
  static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  static Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
  static unsigned Mask(Vec v) { return unsigned(_mm256_movemask_epi8(v)); }
};

}  // namespace

std::size_t NextPairAvx2(const unsigned char* data, std::size_t from, std::size_t positions, const PairSpec& s) {
  return NextPair<Avx2>(data, from, positions, s);
}

}  // namespace literal_scan
#endif
