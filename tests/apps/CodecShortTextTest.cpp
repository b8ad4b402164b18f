// scrivlock-codec on encoded texts whose payload is shorter than their header
// line says: a truncated text is refused unless the caller allows it, and a
// length far past the payload says so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Encoder.h"

namespace {

namespace fs = std::filesystem;

// Runs the codec's decode command as a separate process on texts made by EncodeText, and checks
// its exit status, stderr and stdout against a table of rows. Decode writes the input into a
// temporary folder, runs the command with all three streams redirected to files, reads back stdout
// and stderr, then removes the folder. Each TRow is one parameterized case that the single test
// body checks.
struct TRun {
  int ExitCode;
  std::string Out, Err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TRun Decode(const std::string& options, const std::string& input) {
  const fs::path dir =
      fs::temp_directory_path() / ("scrivlock-codec-short-" + std::to_string(::getpid()));
  // The folder is named by process id only, so rows in one process reuse it; that works because
  // each Decode call removes it again before returning.
  fs::create_directories(dir);
  std::ofstream(dir / "in", std::ios::binary) << input;
  const std::string command = "'" SCRIVLOCK_CODEC "' decode --key 'long enough key' " + options +
                              " <'" + (dir / "in").string() + "' >'" + (dir / "out").string() +
                              "' 2>'" + (dir / "err").string() + "'";
  const int status = std::system(command.c_str());
  // A run killed by a signal gives -1, which matches no row's Status.
  TRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out"), Slurp(dir / "err")};
  fs::remove_all(dir);
  return run;
}

const std::string kPlain = "A plain text of a few blocks, to be cut short.";

std::string Encoded() {
  return scrivlock::codec::EncodeText(kPlain, "long enough key", scrivlock::cipher::cmCBC,
                                      {1, 2, 3, 4, 5, 6, 7, 8});
}

struct TRow {
  const char* Name;
  std::string Input;
  const char* Options;
  int Status;
  const char* Said;  // in stderr; empty: nothing
};

class CodecShortTextTest : public ::testing::TestWithParam<TRow> {};

TEST_P(CodecShortTextTest, RefusesOrWarnsAsAsked) {
  const TRow& row = GetParam();
  const TRun run = Decode(row.Options, row.Input);
  EXPECT_EQ(run.ExitCode, row.Status) << run.Err;
  // A non-empty Said needs only to appear somewhere in stderr, since the message may carry more
  // text around it.
  if (*row.Said) {
    EXPECT_NE(run.Err.find(row.Said), std::string::npos) << run.Err;
  } else {
    EXPECT_EQ(run.Err, "");
  }
  // Output is compared only on a clean success, so the TruncatedAllowed row succeeds but its
  // output goes unchecked.
  if (row.Status == 0 && !*row.Said) EXPECT_EQ(run.Out, kPlain);
  // A refused decode must write nothing to stdout, not even part of the plaintext.
  if (row.Status != 0) EXPECT_EQ(run.Out, "");
}

// The last 8 payload characters (6 bytes) cut off: shorter than the header says.
std::string Truncated() {
  const std::string text = Encoded();
  // If the text were shorter than 8 characters, size() - 8 would wrap and substr would return it
  // whole.
  return text.substr(0, text.size() - 8);
}

// Row names become test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, CodecShortTextTest,
    ::testing::Values(
        TRow{"Whole", Encoded(), "", 0, ""}, TRow{"WholeClean", Encoded(), "--clean", 0, ""},
        TRow{"Truncated", Truncated(), "", 1, "the text is truncated; nothing decoded"},
        TRow{"TruncatedClean", Truncated(), "--clean", 1, "--allow-short"},
        TRow{"TruncatedAllowed", Truncated(), "--allow-short", 0, "warning: the header line says"},
        TRow{"FarTooLong", "L 1,0,0,99999999.zzzz", "--allow-short", 1,
             "too short to be lengthened"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
