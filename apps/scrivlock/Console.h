// What the tool tells people and programs. Messages go to stderr with plain
// line feeds; results go to stdout, each flushed as soon as its unit is done,
// so that a run that is killed has reported every unit it finished. On a
// terminal, a run of more than a second shows a progress line (units done of
// all, and the current folder), and a summary of the results ends the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

namespace scrivlock::app {

class TConsole {
 public:
  TConsole();
  ~TConsole();
  TConsole(const TConsole&) = delete;
  TConsole& operator=(const TConsole&) = delete;

  // `text` on stderr, CR LF turned into LF, ending in one LF.
  void Message(const std::string& text);
  // `line` and an LF on stdout, flushed unless told otherwise (a listing of
  // many lines is flushed when it is done).
  void Result(const std::string& line, bool flush = true);
  void Flush();
  // The run has `total` units; `done` of them are done, and the next is in `folder`.
  void Progress(size_t done, size_t total, const std::string& folder);
  // Counts one result of a unit ("uncommented", "refused", ...) for the summary.
  void Count(const std::string& result) { ++FCounts[result]; }
  // The summary line, on a terminal only.
  void Summary();

 private:
  void ClearProgress();

  const bool FTerminal;
  bool FProgressShown = false;
  std::chrono::steady_clock::time_point FStart;
  std::chrono::steady_clock::time_point FLastDrawn;
  std::map<std::string, size_t> FCounts;
};

// Text with every CR LF turned into LF.
std::string PlainLineFeeds(const std::string& text);

}  // namespace scrivlock::app
