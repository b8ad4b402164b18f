/*
 * Writes messages to stderr and results to stdout. On a terminal it also draws a throttled
 * progress line on stderr, which every other output erases first, and ends the run with a count of
 * results.
 */
#include "Console.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace scrivlock::app {

namespace {

// A progress line appears once a run has taken this long.
constexpr auto kProgressAfter = std::chrono::seconds(1);
// And is redrawn at most this often.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

std::string PlainLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// FLastDrawn starts at the clock's epoch, so the first redraw after the one-second delay is never
// held back.
TConsole::TConsole()
    : FTerminal(::isatty(STDERR_FILENO) == 1), FStart(std::chrono::steady_clock::now()) {}

TConsole::~TConsole() {
  ClearProgress();
}

void TConsole::ClearProgress() {
  if (!FProgressShown) return;
  // Carriage return and erase-to-end-of-line leave the cursor at the start of an empty line.
  std::cerr << "\r\033[K" << std::flush;
  FProgressShown = false;
}

void TConsole::Message(const std::string& text) {
  ClearProgress();
  // Stdout is flushed first so that results written before a message appear before it where both
  // streams share a terminal.
  std::cout.flush();
  std::cerr << PlainLineFeeds(text) << "\n" << std::flush;
}

void TConsole::Result(const std::string& line, bool flush) {
  ClearProgress();
  std::cout << line << "\n";
  if (flush) std::cout.flush();
}

void TConsole::Flush() {
  std::cout.flush();
}

void TConsole::Progress(size_t done, size_t total, const std::string& folder) {
  if (!FTerminal) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - FStart < kProgressAfter || now - FLastDrawn < kRedrawEvery) return;
  FLastDrawn = now;
  std::string line =
      "scrivlock: " + std::to_string(done) + "/" + std::to_string(total) + " " + folder;
  // One line of a narrow terminal; the end of the folder's name is what tells.
  constexpr size_t kWidth = 78;
  // A line of 100 characters becomes "..." and its last 75, 78 in all.
  if (line.size() > kWidth) line = "..." + line.substr(line.size() - (kWidth - 3));
  std::cerr << "\r\033[K" << line << std::flush;
  FProgressShown = true;
}

void TConsole::Summary() {
  if (!FTerminal || FCounts.empty()) return;
  std::string line = "scrivlock:";
  bool first = true;
  // Results come in the map's key order, as in "scrivlock: 2 refused, 5 uncommented".
  for (const auto& [result, count] : FCounts) {
    line += first ? " " : ", ";
    line += std::to_string(count) + " " + result;
    first = false;
  }
  Message(line);
}

}  // namespace scrivlock::app
