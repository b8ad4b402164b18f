// Byte-level helpers shared by the scan (UnComment) and the walk (ReComment).
// Internal to the source processor.
//
// The token rules, as the compiler's scanner reads a unit. The scan, the
// assembler-block finder, the dialect reader and both of ReComment's walks
// follow these and no others:
//
//   token          opens with         ends (the end byte is the token's unless
//                                     it is a line break)
//   -------------  -----------------  --------------------------------------------
//   literal        '                  at the next ' that is not doubled, or at
//                                     the line's end
//   multi-line     ''' (or 5, 7 ...)  at as many quotes that come first, after
//     literal      then blanks and a  blanks, on a later line; with no such line
//                  line break         it is a plain literal
//   asm string     "                  at the next ", or at the line's end
//   char constant  ^ then ' { " ( or /  after that byte, which is the constant,
//                                     not a token's start; not after a word that
//                                     is no keyword, nor after ")", "]" or "^"
//                                     (there the caret is a pointer's), nor
//                                     before a marker
//   directive      {$ or (*$          as the comment of its kind: quotes, "//"
//                                     and the other kind's opener are its text
//   macro          {$define N :=      at the } that balances the braces in it,
//                                     in every mode; all of it is kept
//   comment        {                  at its }; in fpc and objfpc a { inside
//                                     opens one more level
//                  (*                 at its *); in fpc and objfpc a (* inside
//                                     opens one more level
//                  //                 at the line's end (--no-keep-lines takes
//                                     the line break with it)
//
// A line ends at CR LF, CR or LF, everywhere. ReComment's walks know no
// dialect: there nothing nests (a nest is one marker by then), and a marker
// ("{#N}") inside a comment or a directive is a marker.
//
// The scan and the walk spend their time skipping ordinary code, so they are
// compiled once per finder below and Dispatch runs the widest one the processor
// has: each finder then inlines into the loop that calls it, with no call per
// stop.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SCRIVLOCK_X86 1
#endif

namespace scrivlock::source::scan {

// Text is read and written a word at a time here and in the walk (digits,
// markers, a record's pieces), each word's first byte being its lowest.
static_assert(std::endian::native == std::endian::little,
              "the word-at-a-time reads and writes of text take the first byte as the lowest");

// Whether a caret before `c` may make `c` a char constant that would
// otherwise start a token.
inline bool IsCaretPair(char c) {
  return c == '\'' || c == '{' || c == '"' || c == '(' || c == '/';
}

// Code state changes only at a quote, a double quote, a "{", a "(*", a "//"
// or a caret before a byte of IsCaretPair; a "(" or "/" without its partner
// (a call, a division) is ordinary code.
inline bool IsSpecial(const char* p, const char* end) {
  const char c = *p;
  if (c == '\'' || c == '{' || c == '"') return true;
  if (p + 1 >= end) return false;
  const char n = p[1];
  return (c == '(' && n == '*') || (c == '/' && n == '/') || (c == '^' && IsCaretPair(n));
}

// What a block of 64 bytes holds, a bit per byte: `stops` for "{" (directives
// too), "(*", "//", a double quote and a caret (which counts only before a
// byte of IsCaretPair); `quotes`; `rare` for the double quotes and carets.
struct TMasks {
  uint64_t stops;
  uint64_t quotes;
  uint64_t rare;  // the double quotes and carets of `stops`
};

// Each finder has
//   Special(p, end): the first special place in [p, end), or end;
//   Find(p, end, c): the first `c` in [p, end), or end;
//   FindEither(p, end, a, b): the first `a` or `b` in [p, end), or end;
//   Masks(p): the TMasks of the 64 bytes at p (65 must be readable);
//   Breaks(p): bit i set for each CR or LF at p + i of the 64 bytes at p;
//   Parity(bits): bit i set when an odd number of bits stand at or below i;
//   Fits<N>(p, pattern): whether each of the N (17 to 32) bytes at `p` is
//     the pattern's byte, or a decimal digit where the pattern holds "0" (the
//     rule of record::kHeadPatterns).
struct TScalarFinder {
  static const char* Special(const char* p, const char* end) {
    while (p < end && !IsSpecial(p, end)) ++p;
    return p;
  }
  static const char* Find(const char* p, const char* end, char c) {
    while (p < end && *p != c) ++p;
    return p;
  }
  static const char* FindEither(const char* p, const char* end, char a, char b) {
    while (p < end && *p != a && *p != b) ++p;
    return p;
  }
  static uint64_t Parity(uint64_t bits) {
    for (int shift = 1; shift < 64; shift *= 2) bits ^= bits << shift;
    return bits;
  }
  static TMasks Masks(const char* p) {
    TMasks m{0, 0, 0};
    for (int i = 0; i < 64; ++i) {
      const char c = p[i];
      const uint64_t bit = uint64_t{1} << i;
      if (c == '\'') m.quotes |= bit;
      if (c == '"' || c == '^') m.rare |= bit;
      if (c == '{' || (c == '(' && p[i + 1] == '*') || (c == '/' && p[i + 1] == '/')) {
        m.stops |= bit;
      }
    }
    m.stops |= m.rare;
    return m;
  }
  static uint64_t Breaks(const char* p) {
    uint64_t breaks = 0;
    for (int i = 0; i < 64; ++i) breaks |= static_cast<uint64_t>(p[i] == '\n' || p[i] == '\r') << i;
    return breaks;
  }
  template <size_t N>
  static bool Fits(const char* p, const char* pattern) {
    bool fits = true;
    for (size_t i = 0; i < N; ++i) {
      fits &= p[i] == pattern[i] || (pattern[i] == '0' && p[i] >= '0' && p[i] <= '9');
    }
    return fits;
  }
};

#if defined(SCRIVLOCK_X86)
// A unit is larger than the caches and the scan stops often, which keeps the
// hardware's own prefetching from running far enough ahead; asking for the
// bytes a few pages on keeps the scan as fast as a plain copy.
constexpr int kPrefetchAhead = 4096;

// Each byte is looked at together with the one after it, for "(*", "//" and
// the caret's pairs.
struct TSse2Finder {
  static __m128i Eq(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
  // The openers and the others at 16 bytes `v`, followed by `w`.
  static __m128i Opens(__m128i v, __m128i w) {
    return _mm_or_si128(Eq(v, '{'), _mm_or_si128(_mm_and_si128(Eq(v, '('), Eq(w, '*')),
                                                 _mm_and_si128(Eq(v, '/'), Eq(w, '/'))));
  }
  static __m128i Others(__m128i v, __m128i w) {
    const __m128i caretPair =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(Eq(w, '\''), Eq(w, '{')), Eq(w, '"')),
                     _mm_or_si128(Eq(w, '('), Eq(w, '/')));
    return _mm_or_si128(Eq(v, '"'), _mm_and_si128(Eq(v, '^'), caretPair));
  }
  static const char* Special(const char* p, const char* end) {
    while (end - p >= 17) {
      _mm_prefetch(p + kPrefetchAhead, _MM_HINT_T0);
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      const __m128i any = _mm_or_si128(_mm_or_si128(Opens(v, w), Others(v, w)), Eq(v, '\''));
      if (const int mask = _mm_movemask_epi8(any)) {
        return p + __builtin_ctz(static_cast<unsigned>(mask));
      }
      p += 16;
    }
    return TScalarFinder::Special(p, end);
  }
  static const char* Find(const char* p, const char* end, char c) {
    const __m128i wanted = _mm_set1_epi8(c);
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted))) {
        return p + __builtin_ctz(static_cast<unsigned>(mask));
      }
      p += 16;
    }
    return TScalarFinder::Find(p, end, c);
  }
  static const char* FindEither(const char* p, const char* end, char a, char b) {
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (const int mask = _mm_movemask_epi8(
              _mm_or_si128(_mm_cmpeq_epi8(v, first), _mm_cmpeq_epi8(v, second)))) {
        return p + __builtin_ctz(static_cast<unsigned>(mask));
      }
      p += 16;
    }
    return TScalarFinder::FindEither(p, end, a, b);
  }
  static uint64_t Parity(uint64_t bits) { return TScalarFinder::Parity(bits); }
  static uint64_t Bits(__m128i m, int i) {
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(m))) << i;
  }
  static TMasks Masks(const char* p) {
    _mm_prefetch(p + kPrefetchAhead, _MM_HINT_T0);
    TMasks m{0, 0, 0};
    for (int i = 0; i < 64; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      m.rare |= Bits(_mm_or_si128(Eq(v, '"'), Eq(v, '^')), i);
      m.stops |= Bits(Opens(v, w), i);
      m.quotes |= Bits(Eq(v, '\''), i);
    }
    m.stops |= m.rare;
    return m;
  }
  static uint64_t Breaks(const char* p) {
    uint64_t breaks = 0;
    for (int i = 0; i < 64; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      breaks |= Bits(_mm_or_si128(Eq(v, '\n'), Eq(v, '\r')), i);
    }
    return breaks;
  }
  // Two loads of 16 that overlap cover the N bytes. A byte XOR the pattern's
  // is 0 where they are the same, and 0 to 9 for a digit where the pattern
  // holds "0" ("0" to "9" differ in the low four bits only), so taking off 9
  // there, and nothing elsewhere, leaves 0 in each byte that fits. (The 9s
  // are worked out from the pattern: a constant table of them, passed in,
  // was folded away by GCC 12 at -O3 in a copy made for constant arguments.)
  template <size_t N>
  static bool Fits(const char* p, const char* pattern) {
    static_assert(N > 16 && N <= 32);
    const auto fits = [](const char* at, const char* in) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i wanted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      const __m128i slack =
          _mm_and_si128(_mm_cmpeq_epi8(wanted, _mm_set1_epi8('0')), _mm_set1_epi8(9));
      return _mm_subs_epu8(_mm_xor_si128(bytes, wanted), slack);
    };
    const __m128i off = _mm_or_si128(fits(p, pattern), fits(p + N - 16, pattern + N - 16));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(off, _mm_setzero_si128())) == 0xFFFF;
  }
};

struct TAvx2Finder {
  __attribute__((target("avx2"))) static __m256i Eq(__m256i v, char c) {
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
  }
  __attribute__((target("avx2"))) static __m256i Opens(__m256i v, __m256i w) {
    return _mm256_or_si256(Eq(v, '{'), _mm256_or_si256(_mm256_and_si256(Eq(v, '('), Eq(w, '*')),
                                                       _mm256_and_si256(Eq(v, '/'), Eq(w, '/'))));
  }
  __attribute__((target("avx2"))) static __m256i Others(__m256i v, __m256i w) {
    const __m256i caretPair =
        _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(Eq(w, '\''), Eq(w, '{')), Eq(w, '"')),
                        _mm256_or_si256(Eq(w, '('), Eq(w, '/')));
    return _mm256_or_si256(Eq(v, '"'), _mm256_and_si256(Eq(v, '^'), caretPair));
  }
  __attribute__((target("avx2"))) static const char* Special(const char* p, const char* end) {
    while (end - p >= 33) {
      _mm_prefetch(p + kPrefetchAhead, _MM_HINT_T0);
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
      const __m256i any = _mm256_or_si256(_mm256_or_si256(Opens(v, w), Others(v, w)), Eq(v, '\''));
      if (const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(any))) {
        return p + __builtin_ctz(mask);
      }
      p += 32;
    }
    return TSse2Finder::Special(p, end);
  }
  __attribute__((target("avx2"))) static const char* Find(const char* p, const char* end, char c) {
    const __m256i wanted = _mm256_set1_epi8(c);
    if (end - p >= 64) {
      // Most literals and comments end within 64 bytes: one test for both halves.
      const uint64_t low = static_cast<uint32_t>(_mm256_movemask_epi8(
          _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), wanted)));
      const uint64_t high = static_cast<uint32_t>(_mm256_movemask_epi8(
          _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), wanted)));
      if (const uint64_t mask = low | high << 32) return p + __builtin_ctzll(mask);
      p += 64;
    }
    while (end - p >= 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      if (const unsigned mask =
              static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, wanted)))) {
        return p + __builtin_ctz(mask);
      }
      p += 32;
    }
    return TSse2Finder::Find(p, end, c);
  }
  __attribute__((target("avx2"))) static const char* FindEither(const char* p, const char* end,
                                                                char a, char b) {
    const __m256i first = _mm256_set1_epi8(a);
    const __m256i second = _mm256_set1_epi8(b);
    while (end - p >= 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      if (const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(
              _mm256_or_si256(_mm256_cmpeq_epi8(v, first), _mm256_cmpeq_epi8(v, second))))) {
        return p + __builtin_ctz(mask);
      }
      p += 32;
    }
    return TSse2Finder::FindEither(p, end, a, b);
  }
  // A carry-less multiplication by all ones is the running parity in one step.
  __attribute__((target("avx2,pclmul"))) static uint64_t Parity(uint64_t bits) {
    const __m128i product =
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<int64_t>(bits)), _mm_set1_epi8(-1), 0);
    return static_cast<uint64_t>(_mm_cvtsi128_si64(product));
  }
  __attribute__((target("avx2"))) static uint64_t Bits(__m256i m, int i) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(m))) << i;
  }
  __attribute__((target("avx2"))) static TMasks Masks(const char* p) {
    _mm_prefetch(p + kPrefetchAhead, _MM_HINT_T0);
    TMasks m{0, 0, 0};
    for (int i = 0; i < 64; i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
      m.rare |= Bits(_mm256_or_si256(Eq(v, '"'), Eq(v, '^')), i);
      m.stops |= Bits(Opens(v, w), i);
      m.quotes |= Bits(Eq(v, '\''), i);
    }
    m.stops |= m.rare;
    return m;
  }
  __attribute__((target("avx2"))) static uint64_t Breaks(const char* p) {
    uint64_t breaks = 0;
    for (int i = 0; i < 64; i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      breaks |= Bits(_mm256_or_si256(Eq(v, '\n'), Eq(v, '\r')), i);
    }
    return breaks;
  }
  template <size_t N>
  __attribute__((target("avx2"))) static bool Fits(const char* p, const char* pattern) {
    return TSse2Finder::Fits<N>(p, pattern);
  }
};
#endif

enum TVectorSet { vsNone, vsSse2, vsAvx2 };
// The set Dispatch runs: the widest the processor has. SCRIVLOCK_SIMD=sse2 or
// =none keeps the scan to a narrower one, so that each can be tested and
// measured on one machine. (Elsewhere than on x86, vsNone.)
TVectorSet VectorSet();
// For tests and fuzzing: from now on Dispatch runs `set`, or the widest the
// processor has if that is narrower; returns the set it will run. Not for
// use while a scan or walk runs on another thread.
TVectorSet UseVectorSet(TVectorSet set);

#if defined(SCRIVLOCK_X86)

// Runs work.Run<TFinder>() with the finder of VectorSet(). `flatten` inlines the whole
// loop, finder included, into a copy compiled for that instruction set.
template <class TWork>
__attribute__((target("avx2,pclmul"), flatten)) auto RunAvx2(TWork& work) {
  return work.template Run<TAvx2Finder>();
}
template <class TWork>
__attribute__((flatten)) auto RunSse2(TWork& work) {
  return work.template Run<TSse2Finder>();
}
template <class TWork>
auto Dispatch(TWork& work) {
  switch (VectorSet()) {
    case vsAvx2:
      return RunAvx2(work);
    case vsSse2:
      return RunSse2(work);
    default:
      return work.template Run<TScalarFinder>();
  }
}
#else
template <class TWork>
auto Dispatch(TWork& work) {
  return work.template Run<TScalarFinder>();
}
#endif

// The first "*)" that begins at or after `p`, or end.
template <class TFinder>
const char* FindParenClose(const char* p, const char* end) {
  for (const char* q = TFinder::Find(p + 1, end, ')'); q < end;
       q = TFinder::Find(q + 1, end, ')')) {
    if (q[-1] == '*') return q - 1;
  }
  return end;
}

// The end of a line comment whose text is [p, ...): its first CR or LF, at
// which the compiler ends it too.
template <class TFinder>
const char* FindLineBreak(const char* p, const char* end) {
  // The finder, not memchr: most comments are short, and a call per comment
  // cost the scan more than its search.
  const char* lf = TFinder::Find(p, end, '\n');
  return TFinder::Find(p, lf, '\r');
}

// After the line break at `p` (CR LF, CR or LF), or `p` when none is there.
inline const char* AfterLineBreak(const char* p, const char* end) {
  if (p < end && *p == '\r') return p + 1 < end && p[1] == '\n' ? p + 2 : p + 1;
  return p < end && *p == '\n' ? p + 1 : p;
}

// The rules of the table above that need more than a byte or two, read a
// byte at a time at the rare places they apply. Each looks back no further
// than kLookBack bytes, and never before `begin`.
constexpr std::ptrdiff_t kLookBack = 256;

// Where code goes on after the literal whose opening quote is at `q`.
const char* LiteralEnd(const char* begin, const char* q, const char* end);
// Where code goes on after a literal that is open at `p` (after its opening
// quotes), its quote before `p`.
const char* LiteralRest(const char* begin, const char* p, const char* end);
// Where code goes on when a literal is open at the line break at `b`.
const char* LiteralAtBreak(const char* begin, const char* b, const char* end);
// Where code goes on after the asm string whose double quote is at `q`.
const char* AsmStringEnd(const char* q, const char* end);
// Where code goes on after the caret at `q`, which a byte of IsCaretPair
// follows: past that byte when it is a char constant. A marker after a caret
// is a marker (the end marker may follow a caret that ends the text).
const char* AfterCaret(const char* begin, const char* q, const char* end);
// A macro's definition, "{$define NAME := ...}" (or "{$definec"), at `q`:
// the compiler takes its body to the "}" that balances the braces in it, in
// every mode, reading nothing else, and reads it as code only where the macro
// is used. Returns that "}" (end when none), or null when no macro's
// definition stands at `q`.
const char* MacroClose(const char* q, const char* end);

// Where code goes on at the stop `q` of NextOpens that is no open: a double
// quote, a caret or a line break inside a literal.
inline const char* AfterOther(const char* begin, const char* q, const char* end) {
  switch (*q) {
    case '"':
      return AsmStringEnd(q, end);
    case '^':
      return AfterCaret(begin, q, end);
    default:
      return LiteralAtBreak(begin, q, end);
  }
}

// Literals are skipped a block at a time: a bit is inside a literal when an odd
// number of quotes stands at or before it (a doubled quote closes and reopens),
// so the running parity of the quotes masks out what literals hold.
constexpr size_t kBlock = 64;

// Moves `p` a block at a time to the first block that holds, outside literals,
// a "{", "(*" or "//", a double quote, a caret before a byte of IsCaretPair,
// or a line break inside a literal, and returns them as bits, those after the
// first stop that is no open left out (the literals past it are not known);
// 0 once no more than a block is left at `p` (p + 65 must be readable for
// each block). `literal` is all ones when a literal is open at `p`, zero when
// not, and is left saying the same of the end of the block returned (which
// holds only when no stop but opens was returned), or of where `p` stops when
// 0 is returned. A loop of its own keeps the finder's constants in registers,
// however much the caller does with each block it is given.
template <class TFinder>
uint64_t NextOpens(const char*& p, const char* end, uint64_t& literal) {
  if (end - p <= static_cast<std::ptrdiff_t>(kBlock)) return 0;
  const char* const last = end - kBlock;
  for (; p < last; p += kBlock) {
    const TMasks m = TFinder::Masks(p);
    uint64_t stops = m.stops;
    uint64_t others = m.rare;
    if ((m.quotes | literal) != 0) {
      const uint64_t inside = TFinder::Parity(m.quotes) ^ literal;
      literal = static_cast<uint64_t>(static_cast<int64_t>(inside) >> 63);
      const uint64_t breaks = TFinder::Breaks(p) & inside;
      stops = (stops & ~inside) | breaks;
      others = (others & ~inside) | breaks;
    }
    if (stops == 0) continue;
    // The stops that are no opens: a caret counts only before a byte that
    // may start a token, and the literals after such a stop are not known.
    for (; others != 0; others &= others - 1) {
      const int i = __builtin_ctzll(others);
      if (p[i] == '^' && !IsCaretPair(p[i + 1])) {
        stops &= ~(uint64_t{1} << i);
        continue;
      }
      stops &= (others ^ (others - 1));  // up to this one
      break;
    }
    if (stops != 0) return stops;
  }
  return 0;
}

// The first special place at or after `p`, which is in code, that is not
// inside a literal, or end.
template <class TFinder>
const char* NextInCode(const char* begin, const char* p, const char* end) {
  uint64_t literal = 0;
  if (const uint64_t opens = NextOpens<TFinder>(p, end, literal)) return p + __builtin_ctzll(opens);
  if (literal) p = LiteralRest(begin, p, end);
  return TFinder::Special(p, end);
}

// Whether the eight bytes of `v` (little-endian, as read from text) are all
// decimal digits. A carry out of a byte from 0xFA up spoils only the byte
// after it, and that byte's own high half has already failed.
inline bool AreEightDigits(uint64_t v) {
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL;
  return ((v & kHigh) | ((v + 0x0606060606060606ULL) & kHigh) >> 4) == 0x3333333333333333ULL;
}

// The value of eight decimal digits read from text into `v`.
inline uint32_t EightDigitsValue(uint64_t v) {
  v = ((v & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  return static_cast<uint32_t>(((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32);
}

// A comment marker is "{#", 1 to 10 decimal digits of a number that fits in 32
// bits, and "}"; the marker of a comment that spans lines, when lines are
// kept, holds the comment's line breaks (CR and LF bytes) before its "}", so
// that the lines after it keep their numbers. Returns its length at `p` (0
// when `p` holds none) and its number. This one reads a byte at a time, and
// serves near the end of the text, for numbers of more than eight digits and
// for markers that hold line breaks.
size_t MatchLongMarker(const char* p, const char* end, int32_t& number);

// Up to eight digits are read as one word: where the first byte that is no
// digit stands, and the digits' value, come out of a few moves with no branch
// on the number's width, which changes as markers count up.
inline size_t MatchMarker(const char* p, const char* end, int32_t& number) {
  if (end - p < 11) return MatchLongMarker(p, end, number);
  if (p[0] != '{' || p[1] != '#') return 0;
  uint64_t v;
  std::memcpy(&v, p + 2, 8);
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL;
  constexpr uint64_t kZeros = 0x3030303030303030ULL;
  // A carry out of a byte that is no digit only spoils the bytes after it.
  const uint64_t other = ((v & kHigh) ^ kZeros) | (((v + 0x0606060606060606ULL) & kHigh) ^ kZeros);
  const int digits = other ? __builtin_ctzll(other) / 8 : 8;
  if (digits == 0) return 0;
  if (const char after = p[2 + digits]; after != '}') {
    return digits == 8 || after == '\n' || after == '\r' ? MatchLongMarker(p, end, number) : 0;
  }
  // Zero bytes shifted in ahead of the digits read as leading zeros.
  number =
      static_cast<int32_t>(EightDigitsValue((v & 0x0F0F0F0F0F0F0F0FULL) << (8 * (8 - digits))));
  return static_cast<size_t>(3 + digits);
}

// Eight decimal digits of `value` (below 100000000), zero-filled, as the bytes
// of a little-endian word, worked out in one register rather than a digit at a
// time.
inline uint64_t EightDigits(uint32_t value) {
  const uint64_t merged = (value / 10000) | (static_cast<uint64_t>(value % 10000) << 32);
  const uint64_t top = ((merged * 10486) >> 20) & ((0x7FULL << 32) | 0x7F);  // / 100 per half
  const uint64_t hundreds = ((merged - 100 * top) << 16) + top;
  uint64_t tens = ((hundreds * 103) >> 10) & 0x000F000F000F000FULL;  // / 10 per quarter
  tens += (hundreds - 10 * tens) << 8;
  return tens + 0x3030303030303030ULL;
}

inline void FormatEightDigits(char* out, uint32_t value) {
  const uint64_t text = EightDigits(value);
  std::memcpy(out, &text, 8);
}

// Reads eight decimal digits at `p` into `value`; false when a byte is no digit.
inline bool ReadEightDigits(const char* p, uint32_t& value) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if (!AreEightDigits(v)) return false;
  value = EightDigitsValue(v);
  return true;
}

// Writes the marker of entry `number` at `out` (room for 16 bytes); returns the end.
inline char* FormatMarker(char* out, int32_t number) {
  out[0] = '{';
  out[1] = '#';
  char* end = std::to_chars(out + 2, out + 15, number).ptr;
  *end++ = '}';
  return end;
}

}  // namespace scrivlock::source::scan
