#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Finds a literal byte string in a buffer the way fast grep tools do: it
// picks the two bytes of the pattern that are rarest in ordinary files and
// scans for places where both stand at their offsets, sixteen positions at
// a time (thirty-two with AVX2), comparing the whole pattern only there. A scan for a rare byte
// meets few candidates, so almost every byte of the buffer is looked at
// once, in a vector register, and never compared on its own.
//
// Without regard to case only the letters A to Z and a to z fold; every
// other byte (accented letters, the bytes of UTF-8 sequences, zero bytes)
// must match exactly. A letter among the two chosen bytes is scanned for in
// both its cases at once.
//
// Knows nothing of files: ScanStream (text_finder.h) feeds it blocks.
class LiteralKernel {
 public:
  static constexpr std::size_t npos = std::size_t(-1);

  // How the candidates are found. Fastest takes the widest vector
  // instructions the processor has (AVX2, else SSE2, which every x86-64
  // has); Sse2 keeps to SSE2; Portable, which every build has, scans with
  // memchr. All give the same answers; the choice is there so that each
  // can be tested. Where the build has no vector scan, every method is
  // Portable.
  enum class Method { Fastest, Sse2, Portable };

  LiteralKernel(std::string_view pattern, bool ignoreCase, Method method = Method::Fastest);

  std::size_t Length() const { return needle_.size(); }
  bool Empty() const { return needle_.empty(); }
  // The offset of the first occurrence in the n bytes at data, or npos
  // (always npos for an empty pattern).
  std::size_t Find(const unsigned char* data, std::size_t n) const;

  // The pattern's offsets whose bytes are scanned for: the rarest byte,
  // and the rarest other byte (another offset of the same byte when the
  // pattern has no other).
  std::size_t RareOffset() const { return rare1_; }
  std::size_t SecondRareOffset() const { return rare2_; }

 private:
  bool Matches(const unsigned char* at) const;
  std::size_t FindPortable(const unsigned char* data, std::size_t n) const;
  std::size_t FindVector(const unsigned char* data, std::size_t n) const;
  bool vector_ = false;  // the vector scan is used (the build has one)
  bool avx2_ = false;    // ... with AVX2

  std::string needle_;  // with A..Z folded to a..z when ignoring case
  bool ignoreCase_;
  Method method_;
  std::size_t rare1_ = 0, rare2_ = 0;
};
