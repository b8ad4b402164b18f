#include "source/Scan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace scrivlock::source::scan {

namespace {

// The widest set the processor has.
TVectorSet Widest() {
#if defined(SCRIVLOCK_X86)
  // Every processor with AVX2 has PCLMUL too, but it is asked all the same.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") ? vsAvx2 : vsSse2;
#else
  return vsNone;
#endif
}

// Asked on first use, not at load.
TVectorSet& Chosen() {
  static TVectorSet set = [] {
    const char* choice = std::getenv("SCRIVLOCK_SIMD");
    const std::string_view narrower = choice != nullptr ? choice : "";
    if (narrower == "none") return vsNone;
    if (narrower == "sse2") return std::min(vsSse2, Widest());
    return Widest();
  }();
  return set;
}

}  // namespace

TVectorSet VectorSet() {
  return Chosen();
}

TVectorSet UseVectorSet(TVectorSet set) {
  return Chosen() = std::min(set, Widest());
}

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsBreak(char c) {
  return c == '\n' || c == '\r';
}
bool IsWordChar(char c) {
  return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || (c >= '0' && c <= '9');
}

// The number of quotes in a row from `p`.
size_t QuoteRun(const char* p, const char* end) {
  const char* q = p;
  while (q < end && *q == '\'') ++q;
  return static_cast<size_t>(q - p);
}

// The end of a multi-line literal of `run` quotes whose opening line ends at
// `b`: after the first `run` quotes that begin a later line, blanks aside;
// null when no line does.
const char* MultiLineEnd(const char* b, const char* end, size_t run) {
  for (const char* p = AfterLineBreak(b, end); p < end;) {
    while (p < end && IsBlank(*p)) ++p;
    if (static_cast<size_t>(end - p) >= run && QuoteRun(p, p + run) == run) return p + run;
    while (p < end && !IsBreak(*p)) ++p;
    p = AfterLineBreak(p, end);
  }
  return nullptr;
}

// The keywords after which a caret is a char constant's, though they are words.
bool IsKeyword(std::string_view word) {
  static constexpr std::string_view kKeywords[] = {
      "and", "array",  "as",      "begin", "case", "const", "div", "do",    "downto", "else",
      "end", "except", "finally", "for",   "if",   "in",    "is",  "mod",   "not",    "of",
      "or",  "repeat", "shl",     "shr",   "then", "to",    "try", "until", "while",  "with",
      "xor", "var",    "type",    "out",   "uses", "raise", "exit"};
  if (word.size() > 7) return false;
  char lower[8];
  for (size_t i = 0; i < word.size(); ++i) lower[i] = static_cast<char>(word[i] | 0x20);
  const std::string_view folded(lower, word.size());
  for (const std::string_view keyword : kKeywords) {
    if (keyword == folded) return true;
  }
  return false;
}

}  // namespace

const char* LiteralEnd(const char* begin, const char* q, const char* end) {
  // A block may have stopped inside a run of quotes, after an even number of them.
  const char* reach = q - std::min(q - begin, kLookBack);
  const char* first = q;
  while (first > reach && first[-1] == '\'') --first;
  const size_t run = static_cast<size_t>(q - first) + QuoteRun(q, end);
  if (run >= 3 && run % 2 == 1) {
    const char* b = first + run;
    while (b < end && IsBlank(*b)) ++b;
    if (b < end && IsBreak(*b)) {
      if (const char* close = MultiLineEnd(b, end, run)) return close;
      return b;
    }
  }
  return LiteralRest(begin, q + 1, end);
}

const char* LiteralRest(const char* begin, const char* p, const char* end) {
  for (; p < end; ++p) {
    if (*p == '\'') {
      if (p + 1 < end && p[1] == '\'') {
        ++p;  // a doubled quote
        continue;
      }
      return p + 1;
    }
    if (IsBreak(*p)) return LiteralAtBreak(begin, p, end);
  }
  return end;
}

const char* LiteralAtBreak(const char* begin, const char* b, const char* end) {
  // A literal open at a line break is a multi-line one when an odd run of
  // three quotes or more opened it, blanks aside: an odd run leaves it open
  // only when it began in code.
  const char* reach = b - std::min(b - begin, kLookBack);
  const char* q = b;
  while (q > reach && IsBlank(q[-1])) --q;
  const char* const runEnd = q;
  while (q > reach && q[-1] == '\'') --q;
  const auto run = static_cast<size_t>(runEnd - q);
  if (run >= 3 && run % 2 == 1 && (q > reach || q == begin)) {
    if (const char* close = MultiLineEnd(b, end, run)) return close;
  }
  return b;
}

const char* AsmStringEnd(const char* q, const char* end) {
  for (const char* p = q + 1; p < end; ++p) {
    if (*p == '"') return p + 1;
    if (IsBreak(*p)) return p;
  }
  return end;
}

const char* AfterCaret(const char* begin, const char* q, const char* end) {
  int32_t number;
  if (MatchLongMarker(q + 1, end, number) != 0) return q + 1;
  const char* reach = q - std::min(q - begin, kLookBack);
  const char* p = q;
  while (p > reach && IsBlank(p[-1])) --p;
  if (p > reach) {
    const char c = p[-1];
    // A ")" that closes a "(*" comment is read as a marker's "}" is: by the
    // byte alone, so that the unit and its stripped text read alike.
    if ((c == ')' && !(p - 1 > reach && p[-2] == '*')) || c == ']' || c == '^') return q + 1;
    if (IsWordChar(c)) {
      const char* word = p - 1;
      while (word > reach && IsWordChar(word[-1])) --word;
      const bool number = *word >= '0' && *word <= '9';
      if (!number && !IsKeyword(std::string_view(word, static_cast<size_t>(p - word)))) {
        return q + 1;
      }
    }
  }
  return q + 2;
}

size_t MatchLongMarker(const char* p, const char* end, int32_t& number) {
  if (end - p < 4 || p[0] != '{' || p[1] != '#') return 0;
  const char* q = p + 2;
  int64_t value = 0;
  while (q < end && *q >= '0' && *q <= '9' && q - p < 12) value = value * 10 + (*q++ - '0');
  if (q == p + 2 || value > INT32_MAX) return 0;
  while (q < end && IsBreak(*q)) ++q;
  if (q >= end || *q != '}') return 0;
  number = static_cast<int32_t>(value);
  return static_cast<size_t>(q + 1 - p);
}

}  // namespace scrivlock::source::scan
