// The system's failures: an exception that carries one of its fixed message
// texts and a kind. Callers choose a result (a refusal, a C return code) from
// the kind, never from the text.
#pragma once

#include <stdexcept>
#include <string>

namespace scrivlock {

enum class TErrorKind {
  Failure,        // anything else: a fault of the program or of its input
  TooLarge,       // a stream cannot grow to the size asked (TByteStream::kExpandError)
  OutOfMemory,    // the memory for a stream could not be had
  Io,             // reading or writing a file failed
  DamagedModule,  // a commenting module does not read as its records say
  Refused,        // the command refuses, with the reason as its message
};

class TError : public std::runtime_error {
 public:
  explicit TError(const std::string& message, TErrorKind kind = TErrorKind::Failure)
      : std::runtime_error(message), FKind(kind) {}

  TErrorKind Kind() const noexcept { return FKind; }

 private:
  TErrorKind FKind;
};

}  // namespace scrivlock
