// ReComment's walk written plainly, the reference for the fast one (Walk.h).
#include <string>
#include <string_view>

#include "source/Record.h"
#include "source/Scan.h"
#include "source/Walk.h"

namespace scrivlock::source::walk {
namespace {

class TPlainWalk {
 public:
  TPlainWalk(std::string_view unit, record::TEntryReader& reader, std::string& out,
             TReCommentStop& stop)
      : FUnit(unit), FReader(reader), FOut(out), FStop(stop) {}

  // Walks the unit by the token rules of the scan (Scan.h), so that a quote
  // inside a comment opens no literal and "{#" inside a literal is no marker.
  // Comments added after uncommenting, and directives, are copied, and
  // markers inside them put back.
  bool Run() {
    // A marker ends a brace comment (its "}" does), but not a "{$" directive.
    enum { wsCode, wsBrace, wsDirective, wsParen, wsLine } state = wsCode;
    const char* const begin = FUnit.data();
    size_t parenText = 0;  // where the open "(*" comment's text begins
    size_t i = 0;
    while (i < FUnit.size()) {
      const char c = FUnit[i];
      size_t marker = 0;
      int32_t number = 0;
      if (c == '{') marker = scan::MatchLongMarker(&FUnit[i], End(), number);
      if (marker != 0) {
        if (!Place(i, number)) return false;
        i = FKept = i + marker;
        // The marker's own "}" ends a brace comment; a restored line break a line comment.
        if (state == wsBrace || (state == wsLine && FLineClosed)) state = wsCode;
        continue;
      }
      switch (state) {
        case wsCode:
          if (c == '\'') {
            i = At(scan::LiteralEnd(begin, &FUnit[i], End()));
            if (i == FUnit.size() && !PlaceEndMarkerInLiteral()) return false;
            continue;
          }
          if (c == '"' || (c == '^' && i + 1 < FUnit.size() && scan::IsCaretPair(FUnit[i + 1]))) {
            i = At(scan::AfterOther(begin, &FUnit[i], End()));
            if (i == FUnit.size() && !PlaceEndMarkerInLiteral()) return false;
            continue;
          }
          if (c == '(' && Holds(i + 1, '*')) {
            state = wsParen;  // a comment or a directive
            parenText = ++i + 1;
          } else if (c == '/' && Holds(i + 1, '/')) {
            state = wsLine;
            ++i;
          } else if (c == '{') {
            state = Holds(i + 1, '$') ? wsDirective : wsBrace;
          }
          break;
        case wsBrace:
        case wsDirective:
          if (c == '}') state = wsCode;
          break;
        case wsParen:
          if (c == ')' && i > parenText && FUnit[i - 1] == '*') state = wsCode;
          break;
        case wsLine:
          if (c == '\n' || c == '\r') state = wsCode;
          break;
      }
      ++i;
    }
    FOut.append(FUnit.substr(FKept));
    return true;
  }

  // Whether the module's entries were all placed, but for the end record.
  bool NoneLeft() {
    if (FEndSeen || !FReader.AtEntry()) return true;
    record::TFields next;
    next.Kind = ckNone;
    FReader.ReadHead(next);
    if (next.Kind == ckEnd) return true;
    FRecord = next;
    return Stop(TReCommentStop::rsUnplacedEntry, FUnit.size(), 0);
  }

 private:
  const char* End() const { return FUnit.data() + FUnit.size(); }
  size_t At(const char* p) const { return static_cast<size_t>(p - FUnit.data()); }

  // A literal or asm string left open runs to the end of the text, but the
  // end marker still counts when it ends the text exactly.
  bool PlaceEndMarkerInLiteral() {
    const size_t brace = FUnit.rfind('{');
    int32_t number = 0;
    if (brace != std::string_view::npos && brace >= FKept &&
        scan::MatchLongMarker(&FUnit[brace], End(), number) == FUnit.size() - brace) {
      if (!Place(brace, number)) return false;
      FKept = FUnit.size();
    }
    return true;
  }
  bool Holds(size_t at, char c) const { return at < FUnit.size() && FUnit[at] == c; }

  bool Stop(TReCommentStop::TReason reason, size_t at, int32_t marker) {
    FStop.Reason = reason;
    FStop.Marker = marker;
    FStop.Entry = FRecord.Number;
    FStop.Offset = static_cast<int64_t>(at);
    return false;
  }

  // Copies the text up to the marker at `at`, and puts the module's next entry
  // in its place when the entry's number is the marker's.
  bool Place(size_t at, int32_t marker) {
    FOut.append(FUnit.substr(FKept, at - FKept));
    if (FEndSeen) return Stop(TReCommentStop::rsAfterEnd, at, marker);
    if (!FReader.AtEntry()) {
      FRecord.Number = 0;
      return Stop(TReCommentStop::rsNoEntryLeft, at, marker);
    }
    const size_t entryAt = FReader.Cursor();
    std::string_view text;
    // An unreadable record leaves the last one's fields.
    const bool whole = FReader.ReadHead(FRecord) && FReader.ReadText(FRecord, text);
    if (FRecord.Kind == ckEnd) {
      if (FRecord.Number != marker) return Stop(TReCommentStop::rsWrongEndNumber, at, marker);
      FEndSeen = true;
      return true;
    }
    if (FRecord.Number != marker) return Stop(TReCommentStop::rsMismatch, at, marker);
    if (!whole) {
      FStop.ModuleOffset = static_cast<int64_t>(entryAt);
      return Stop(TReCommentStop::rsDamagedEntry, at, marker);
    }
    switch (FRecord.Kind) {
      case ckLine:
        FOut.append("//").append(text);
        break;
      case ckBrace:
        FOut.append("{").append(text).append("}");
        break;
      case ckParen:
        FOut.append("(*").append(text).append("*)");
        break;
      default:
        return Stop(TReCommentStop::rsUnknownKind, at, marker);
    }
    FLineClosed =
        FRecord.Kind == ckLine && !text.empty() && (text.back() == '\n' || text.back() == '\r');
    return true;
  }

  const std::string_view FUnit;
  record::TEntryReader& FReader;
  std::string& FOut;
  TReCommentStop& FStop;
  record::TFields FRecord;   // the last entry's record read
  size_t FKept = 0;          // the first byte of the unit not yet copied
  bool FEndSeen = false;     // the end record was read
  bool FLineClosed = false;  // the entry just placed was a line comment that ended its line
};

}  // namespace

bool Plain(std::string_view stripped, std::string_view module, std::string& restored,
           TReCommentStop& stop) {
  restored.clear();
  stop = TReCommentStop();
  record::TEntryReader reader(module);
  if (!reader.SkipHeader()) {
    stop.Reason = TReCommentStop::rsNoEntries;
    return false;
  }
  TPlainWalk walk(stripped, reader, restored, stop);
  return walk.Run() && walk.NoneLeft();
}

}  // namespace scrivlock::source::walk
