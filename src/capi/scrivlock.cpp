/*
 * Each exported call zeroes its result record, then runs its work inside Guard, which turns
 * anything thrown into a negative code and a malloc'd message. Caller bytes pass through Bytes
 * into TByteStream copies, a source::TSourceClass does the stripping, restoring or module check,
 * and outputs go back as zero-terminated malloc'd blocks through HandOver or Copy. On a negative
 * code the entry points free any output already handed over, so a caller never gets half a result.
 * The static_asserts tie the C constants to the core enumerators, which lets results be assigned
 * without any translation.
 */
#include "capi/scrivlock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/ByteStream.h"
#include "base/Error.h"
#include "commands/Messages.h"
#include "source/Dialect.h"
#include "source/ModuleSkip.h"
#include "source/SourceClass.h"

using namespace scrivlock;

namespace {

// The C values are the core's enumerators: a change there must show here.
static_assert(SCRIVLOCK_UR_NONE == source::urNone && SCRIVLOCK_UR_FAILURE == source::urFailure &&
              SCRIVLOCK_UR_EXTENSION == source::urExtension &&
              SCRIVLOCK_UR_FILE_NAME == source::urFileName &&
              SCRIVLOCK_UR_NOT_UNCOMMENTABLE == source::urNotUncommentable &&
              SCRIVLOCK_UR_TOO_LARGE == source::urTooLarge);
// result->reason is assigned straight from stop.Reason, so these equalities are what make that
// assignment correct.
static_assert(SCRIVLOCK_RS_NONE == source::TReCommentStop::rsNone &&
              SCRIVLOCK_RS_NO_ENTRIES == source::TReCommentStop::rsNoEntries &&
              SCRIVLOCK_RS_MISMATCH == source::TReCommentStop::rsMismatch &&
              SCRIVLOCK_RS_NO_ENTRY_LEFT == source::TReCommentStop::rsNoEntryLeft &&
              SCRIVLOCK_RS_AFTER_END == source::TReCommentStop::rsAfterEnd &&
              SCRIVLOCK_RS_WRONG_END_NUMBER == source::TReCommentStop::rsWrongEndNumber &&
              SCRIVLOCK_RS_UNKNOWN_KIND == source::TReCommentStop::rsUnknownKind &&
              SCRIVLOCK_RS_UNPLACED_ENTRY == source::TReCommentStop::rsUnplacedEntry &&
              SCRIVLOCK_RS_FAILURE == source::TReCommentStop::rsFailure &&
              SCRIVLOCK_RS_DAMAGED_ENTRY == source::TReCommentStop::rsDamagedEntry);
// result->dialect takes processor.Options.Dialect as it is, so the C and core values must match.
static_assert(SCRIVLOCK_DIALECT_DELPHI == source::dlDelphi &&
              SCRIVLOCK_DIALECT_FPC == source::dlFpc);

// A failure inside a call, turned into a return code at the boundary.
struct TCallError {
  // One of the negative SCRIVLOCK_E_* codes; Guard returns it as the call's result, with What as
  // the message.
  int Code;
  std::string What;
};

// A malloc'd, zero-terminated copy of `bytes`, for the caller to free with
// scrivlock_free.
char* Copy(std::string_view bytes) {
  // The extra byte holds the terminator, so an empty view still yields a one-byte "" rather than
  // malloc(0).
  char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
  // Inside Guard this becomes SCRIVLOCK_E_MEMORY; inside scrivlock_message the catch-all turns it
  // into a null return.
  if (copy == nullptr) throw std::bad_alloc();
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  copy[bytes.size()] = '\0';
  return copy;
}

// The stream's bytes for the caller, zero-terminated, to free with
// scrivlock_free; the stream is left empty.
char* HandOver(TByteStream& stream) {
  // Detach gives null for a stream that never allocated (an empty output), and the fallback hands
  // out "" instead, so an OK result always carries non-null texts.
  char* bytes = stream.Detach();
  return bytes != nullptr ? bytes : Copy({});
}

// A message for a log, or null when even that cannot be had.
char* CopyMessage(const std::string& what) noexcept {
  // Failure yields null rather than throwing, so this call cannot raise a second exception after
  // Guard has caught the first.
  char* copy = static_cast<char*>(std::malloc(what.size() + 1));
  if (copy != nullptr) std::memcpy(copy, what.c_str(), what.size() + 1);
  return copy;
}

std::string_view Bytes(const char* data, size_t size) {
  // Null with size 0 is accepted and read as an empty text.
  if (data == nullptr && size > 0) throw TCallError{SCRIVLOCK_E_ARGUMENT, "a text is null"};
  // Positions are 32-bit in the system's formats; a longer text cannot be held.
  if (size > static_cast<size_t>(TByteStream::kMaxSize)) {
    // For example, a 3 GB text gets SCRIVLOCK_E_MEMORY with the stream's expand message, the same
    // code a TooLarge TError gets in Guard.
    throw TCallError{SCRIVLOCK_E_MEMORY, TByteStream::kExpandError};
  }
  return data == nullptr ? std::string_view() : std::string_view(data, size);
}

// The dialect a module is compiled in, or that a unit starts in before its
// own directives: the project's.
source::TDialect ProjectDialect(int dialect, const char* projectMode) {
  // An unknown value, e.g. 7, is refused as "no such dialect: 7".
  switch (dialect) {
    case SCRIVLOCK_DIALECT_DELPHI:
      return source::dlDelphi;
    case SCRIVLOCK_DIALECT_FPC:
      return source::dlFpc;
    case SCRIVLOCK_DIALECT_AUTO:
      // A null mode counts as "", and a mode for which DialectOfMode gives no dialect falls back
      // to fpc.
      return source::DialectOfMode(projectMode != nullptr ? projectMode : "")
          .value_or(source::dlFpc);
    default:
      throw TCallError{SCRIVLOCK_E_ARGUMENT, "no such dialect: " + std::to_string(dialect)};
  }
}

// Runs `body`, turning whatever it throws into a code; `message` receives what
// failed.
template <typename TBody>
int Guard(char** message, TBody&& body) noexcept {
  std::string what;
  // Starts as the internal code, so a std::exception or an unknown throw keeps it.
  int code = SCRIVLOCK_E_INTERNAL;
  try {
    // On success the body's code is returned and the message pointer is left as the caller's
    // memset left it.
    return body();
  } catch (const TCallError& error) {
    code = error.Code;
    what = error.What;
  } catch (const std::bad_alloc&) {
    code = SCRIVLOCK_E_MEMORY;
    what = "out of memory";
  } catch (const TError& error) {
    // Only the two stream-size kinds count as memory failures; DamagedModule, Io and the rest come
    // out as internal.
    const bool memory =
        error.Kind() == TErrorKind::TooLarge || error.Kind() == TErrorKind::OutOfMemory;
    code = memory ? SCRIVLOCK_E_MEMORY : SCRIVLOCK_E_INTERNAL;
    what = error.what();
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
    what = "an unknown failure";
  }
  // The module test and the skip forecast pass null and get no message.
  if (message != nullptr) {
    try {
      *message = CopyMessage(what);
    } catch (...) {
      *message = nullptr;
    }
  }
  return code;
}

// The place of byte `offset` of `text`, 1-based, lines ending in LF, CR LF or
// CR, as editors split them.
void PlaceOf(std::string_view text, long offset, long& line, long& column) {
  // A negative offset clamps to 0 and one past the end clamps to the text's size.
  const size_t stop = offset < 0 ? 0 : std::min(static_cast<size_t>(offset), text.size());
  line = 1;
  size_t start = 0;
  for (size_t i = 0; i < stop; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
      start = i + 1;
    }
  }
  // The column counts bytes, not characters.
  column = static_cast<long>(stop - start) + 1;
}

}  // namespace

extern "C" {

int scrivlock_api_version(void) {
  return SCRIVLOCK_API_VERSION;
}

const char* scrivlock_version(void) {
  return SCRIVLOCK_VERSION;
}

namespace {

// A Pascal unit identifier: letters, digits and '_', not starting with a digit,
// in dot-separated parts (Free Pascal's dotted unit names), at most 255 bytes.
bool IsUnitIdentifier(std::string_view name) {
  // An empty name or one over 255 bytes is refused.
  if (name.empty() || name.size() > 255) return false;
  bool partStart = true;
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (c == '.') {
      if (partStart) return false;
      partStart = true;
      continue;
    }
    // A digit is allowed only after a part's first byte, and any other byte is refused, so "A.1b"
    // fails at '1' and "A..B" fails at the second dot.
    if (!letter && !(digit && !partStart)) return false;
    partStart = false;
  }
  // A name ending in '.' leaves partStart set and is refused.
  return !partStart;
}

}  // namespace

int scrivlock_uncomment(const char* text, size_t size, const char* file_name,
                        const char* module_unit_name, int dialect, const char* project_mode,
                        int keep_lines, scrivlock_uncomment_result* result) {
  // Without a record there is nowhere to report, so no message is made.
  if (result == nullptr) return SCRIVLOCK_E_ARGUMENT;
  // Zeroed first, so every pointer is null and every size 0 on any later return, and the caller
  // can free them all.
  std::memset(result, 0, sizeof *result);
  TByteStream stripped, module;
  const int code = Guard(&result->message, [&]() -> int {
    const std::string_view unit = Bytes(text, size);
    if (file_name == nullptr || module_unit_name == nullptr) {
      throw TCallError{SCRIVLOCK_E_ARGUMENT, "a name is null"};
    }
    // The name goes into the module's text as it stands: anything but a unit
    // identifier could write lines of its own there (a header naming another unit).
    if (!IsUnitIdentifier(module_unit_name)) {
      throw TCallError{SCRIVLOCK_E_ARGUMENT,
                       std::string("not a unit identifier: ") + module_unit_name};
    }
    source::TSourceClass processor;
    processor.FileName = file_name;
    processor.Options.Dialect = ProjectDialect(dialect, project_mode);
    // For AUTO the project's dialect is only where the unit starts; AutoDialect reads the unit's
    // own text and may choose another.
    if (dialect == SCRIVLOCK_DIALECT_AUTO) {
      processor.Options.Dialect = source::AutoDialect(unit, processor.Options.Dialect);
    }
    processor.Options.KeepLines = keep_lines != 0;
    // Set before UnComment, so a refused unit also reports the dialect it was read in.
    result->dialect = processor.Options.Dialect;
    TByteStream source(unit);
    // A refusal hands out neither stream; whatever they hold is freed with them.
    if (!processor.UnComment(source, stripped, module, module_unit_name)) {
      result->refusal = processor.LastRefusal();
      return SCRIVLOCK_REFUSED;
    }
    // The sizes are read before HandOver, because Detach resets a stream's size to zero.
    result->stripped_size = static_cast<size_t>(stripped.Size());
    result->module_size = static_cast<size_t>(module.Size());
    result->stripped = HandOver(stripped);
    result->module = HandOver(module);
    return SCRIVLOCK_OK;
  });
  // A negative code can follow a successful hand-over of the stripped text, when the module's
  // empty-text Copy throws; that text is freed here.
  if (code < 0) {
    // Nothing half-made goes out.
    std::free(result->stripped);
    std::free(result->module);
    result->stripped = result->module = nullptr;
    result->stripped_size = result->module_size = 0;
  }
  return code;
}

int scrivlock_recomment(const char* stripped, size_t stripped_size, const char* module,
                        size_t module_size, scrivlock_recomment_result* result) {
  if (result == nullptr) return SCRIVLOCK_E_ARGUMENT;
  std::memset(result, 0, sizeof *result);
  // description receives Guard's message on failure, or the stop's sentence on SCRIVLOCK_STOPPED.
  const int code = Guard(&result->description, [&]() -> int {
    const std::string_view strippedText = Bytes(stripped, stripped_size);
    // The core works on its own copies of the caller's bytes; the caller's buffers are only read.
    TByteStream strippedStream(strippedText), moduleStream(Bytes(module, module_size)), restored;
    source::TSourceClass processor;
    const bool complete = processor.ReComment(strippedStream, moduleStream, restored);
    const source::TReCommentStop& stop = processor.LastStop();
    result->reason = stop.Reason;
    // Positions are bounded by TByteStream::kMaxSize, which a long holds.
    result->marker = stop.Marker;
    result->entry = stop.Entry;
    result->offset = static_cast<long>(stop.Offset);
    result->module_offset = static_cast<long>(stop.ModuleOffset);
    result->restored_size = static_cast<size_t>(restored.Size());
    // Handed over on both OK and a stop; after a stop it holds the text up to the marker where the
    // walk ended.
    result->restored = HandOver(restored);
    if (complete) return SCRIVLOCK_OK;
    // Line and column are computed only for a stop; after OK they stay zero from the memset.
    PlaceOf(strippedText, result->offset, result->line, result->column);
    // If this copy throws, the call returns a negative code, restored is freed below, and
    // description gets Guard's message.
    result->description = Copy(stop.Describe());
    return SCRIVLOCK_STOPPED;
  });
  // description is kept, since after a failure it carries the message.
  if (code < 0) {
    std::free(result->restored);
    result->restored = nullptr;
    result->restored_size = 0;
  }
  return code;
}

int scrivlock_is_module_of(const char* module, size_t module_size, const char* unit_file_name) {
  return Guard(nullptr, [&]() -> int {
    // The result is 1, 0 or a negative code, never anything else.
    if (unit_file_name == nullptr) throw TCallError{SCRIVLOCK_E_ARGUMENT, "a name is null"};
    // A null module of size 0 becomes an empty stream and is judged like any other text.
    TByteStream stream(Bytes(module, module_size));
    return source::TSourceClass().IsModuleOf(stream, unit_file_name) ? 1 : 0;
  });
}

int scrivlock_foresee_skip_problem(const char* module, size_t module_size, int dialect,
                                   const char* project_mode, long* entry) {
  // Zeroed before the work, so a throw inside the forecast leaves 0 here.
  if (entry == nullptr) return SCRIVLOCK_E_ARGUMENT;
  *entry = 0;
  return Guard(nullptr, [&]() -> int {
    // Only the project's setting picks the dialect; no unit text is read for a {$mode}.
    const source::TSkipProblem problem = source::ForeseeSkipProblem(
        Bytes(module, module_size), ProjectDialect(dialect, project_mode));
    *entry = problem.Entry;
    return problem.Found ? 1 : 0;
  });
}

char* scrivlock_message(int message, const char* unit_file, const char* module_file, long number,
                        const char* detail) {
  namespace m = commands;
  // A null name is treated as "", so the messages never see a null.
  const std::string_view unit = unit_file != nullptr ? unit_file : "";
  const std::string_view module = module_file != nullptr ? module_file : "";
  // The number is clamped to the int32 range for the messages that take a count; the zero-byte
  // message gets it unclamped.
  const auto count = static_cast<int32_t>(std::clamp<long>(number, INT32_MIN, INT32_MAX));
  try {
    switch (message) {
      case SCRIVLOCK_MSG_SELECT_UNIT:
        return Copy(m::MsgSelectUnit);
      case SCRIVLOCK_MSG_ALREADY_UNCOMMENTED:
        return Copy(m::MsgAlreadyUncommented(unit, module));
      case SCRIVLOCK_MSG_CANNOT_READ:
        return Copy(m::MsgCannotRead(unit));
      case SCRIVLOCK_MSG_REFUSED: {
        // A number that names no refusal gets the message of a plain failure.
        const bool known = number >= SCRIVLOCK_UR_NONE && number <= SCRIVLOCK_UR_FAILURE;
        const auto reason =
            known ? static_cast<source::TUnCommentRefusal>(number) : source::urFailure;
        return Copy(m::UnCommentRefusalMessage(reason, unit));
      }
      case SCRIVLOCK_MSG_SEVERAL_MODULES:
        return Copy(m::MsgSeveralModules(unit, count));
      case SCRIVLOCK_MSG_NO_MODULE:
        return Copy(m::MsgNoModule(unit));
      case SCRIVLOCK_MSG_MODULE_NOT_SKIPPABLE:
        return Copy(m::MsgModuleNotSkippable(unit, module, count));
      case SCRIVLOCK_MSG_EMPTY_UNIT:
        return Copy(m::MsgEmptyUnit(unit));
      case SCRIVLOCK_MSG_ZERO_BYTE:
        return Copy(m::MsgZeroByte(unit, number));
      case SCRIVLOCK_MSG_CANNOT_CREATE_MODULE:
        return Copy(m::MsgCannotCreateModule(unit));
      case SCRIVLOCK_MSG_CANNOT_FILL_MODULE:
        return Copy(m::MsgCannotFillModule(unit, module));
      case SCRIVLOCK_MSG_UNIT_NOT_STRIPPED:
        return Copy(m::MsgUnitNotStripped(unit, module));
      case SCRIVLOCK_MSG_UNIT_NOT_RESTORED:
        return Copy(m::MsgUnitNotRestored(unit, module));
      case SCRIVLOCK_MSG_CANNOT_READ_MODULE:
        return Copy(m::MsgCannotReadModule(unit, module));
      case SCRIVLOCK_MSG_RECOMMENT_STOPPED:
        return Copy(m::MsgReCommentStopped(unit, module, detail != nullptr ? detail : ""));
      default:
        // An unknown message gives null, the same as an allocation failure.
        return nullptr;
    }
  } catch (...) {
    // Any throw from a message builder or from Copy ends here as null.
    return nullptr;
  }
}

char* scrivlock_message_at(const char* file_name, long line, long column, const char* text) {
  try {
    // Null file name and text become ""; line and column are passed on unchecked.
    return Copy(commands::MsgAt(file_name != nullptr ? file_name : "", line, column,
                                text != nullptr ? text : ""));
  } catch (...) {
    return nullptr;
  }
}

void scrivlock_free(void* pointer) {
  // Every pointer the library hands out comes from malloc or realloc, and free of null does
  // nothing.
  std::free(pointer);
}

}  // extern "C"
