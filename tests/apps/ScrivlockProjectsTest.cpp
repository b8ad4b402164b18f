// Whole-process tests of the scrivlock tool on trees and projects: paths that
// name folders, trees, lists and projects; check and status --porcelain; what
// the tool prints for programs; and the git pre-commit hook in a real
// repository.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct TRun {
  int ExitCode = -1;
  std::string Out, Err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A unit named `name` with a comment of each kind.
std::string UnitText(const std::string& name) {
  return "unit " + name + ";\r\n{ " + name + " }\r\ninterface\r\n// line\r\nimplementation\r\n" +
         "(* pars *)\r\nend.\r\n";
}

class TScrivlockProjectsTest : public ::testing::Test {
 protected:
  TScrivlockProjectsTest() {
    FRoot = fs::temp_directory_path() /
            ("scrivlock-projects-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FRoot);
    FTree = FRoot / "tree";
    fs::create_directories(FTree);
  }
  ~TScrivlockProjectsTest() override { fs::remove_all(FRoot); }

  // Runs the tool in the tree, after the shell commands in `prefix`.
  TRun Run(const std::string& arguments, const std::string& prefix = "") const {
    return Shell(prefix + "'" SCRIVLOCK_TOOL "' " + arguments);
  }
  TRun Shell(const std::string& command) const {
    const fs::path out = FRoot / "out", err = FRoot / "err";
    const std::string line = "cd '" + FTree.string() + "' && { " + command + "; } >'" +
                             out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
  }
  // Every regular file under the tree, hidden ones too, by relative path.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(FTree)) {
      if (entry.is_regular_file())
        files[fs::relative(entry.path(), FTree).string()] = ReadFile(entry.path());
    }
    return files;
  }
  void AddUnits(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
      WriteFile(FTree / path, UnitText(fs::path(path).stem().string()));
  }

  fs::path FRoot, FTree;
};

// A tree as Lazarus lays one out: -r enters the source folders, not hidden
// ones, nor build output and backups; folders sharing unit names keep their
// modules apart; check and recomment -r find every stripped unit again.
TEST_F(TScrivlockProjectsTest, ARecursiveRunWorksFolderByFolderAndSkipsBuildOutput) {
  AddUnits({"Main.pas", "a/Shared.pas", "a/deep/Util.pp", "b/Shared.pas", ".git/Hidden.pas",
            "lib/x86_64-linux/Built.pas", "backup/Main.pas", "a/Lib/Kept.pas"});
  const auto original = Snapshot();

  TRun run = Run("uncomment -r .");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const auto stripped = Snapshot();
  for (const char* kept : {".git/Hidden.pas", "lib/x86_64-linux/Built.pas", "backup/Main.pas"})
    EXPECT_EQ(stripped.at(kept), original.at(kept)) << kept;
  for (const char* changed : {"Main.pas", "a/Shared.pas", "a/deep/Util.pp", "b/Shared.pas"})
    EXPECT_NE(stripped.at(changed), original.at(changed)) << changed;
  // Folders other than the build output's own are entered, whatever their case.
  EXPECT_NE(stripped.at("a/Lib/Kept.pas"), original.at("a/Lib/Kept.pas"));
  // Each Shared.pas has its module in its own folder.
  EXPECT_NE(ReadFile(FTree / "a/Unit1.pas").find("[Shared.pas]"), std::string::npos);
  EXPECT_NE(ReadFile(FTree / "b/Unit1.pas").find("[Shared.pas]"), std::string::npos);

  // A second run over the same tree leaves every unit as it is.
  run = Run("uncomment -r .");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Snapshot(), stripped);

  run = Run("check -r .");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Out.find("a/Shared.pas: uncommented\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("b/Unit1.pas: module\n"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("Hidden.pas"), std::string::npos) << run.Out;

  run = Run("recomment -r .");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Snapshot(), original);
  run = Run("check -r .");
  EXPECT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_EQ(run.Out, "");
}

// A folder without -r means its own units only; a folder named like a unit
// is a folder.
TEST_F(TScrivlockProjectsTest, AFolderMeansItsOwnUnits) {
  AddUnits({"Top.pas", "sub/Below.pas", "Odd.pas/Inside.pas"});
  const auto original = Snapshot();
  TRun run = Run("uncomment . Odd.pas");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "uncommented Top.pas: its comments are in Unit1.pas\n"
            "uncommented Inside.pas: its comments are in Unit1.pas\n");
  EXPECT_EQ(ReadFile(FTree / "sub/Below.pas"), original.at("sub/Below.pas"));
  ASSERT_EQ(Run("recomment . Odd.pas").ExitCode, 0);
  EXPECT_EQ(Snapshot(), original);
}

// Lists of names, from a file or stdin, one a line or separated by zero
// bytes; names with blanks and line breaks come through the latter.
TEST_F(TScrivlockProjectsTest, FilesFromReadsListsOfPaths) {
  AddUnits({"One.pas", "two/Two.pas", "Three.pas"});
  WriteFile(FTree / "list.txt", "One.pas\r\n\ntwo/Two.pas\n");
  const auto original = Snapshot();
  const struct {
    std::string Command;
    std::string Out;
  } cases[] = {
      {"'" SCRIVLOCK_TOOL "' uncomment --files-from list.txt",
       "uncommented One.pas: its comments are in Unit1.pas\n"
       "uncommented Two.pas: its comments are in Unit1.pas\n"},
      {"printf 'One.pas\\0two/Two.pas\\0' | '" SCRIVLOCK_TOOL "' uncomment -0 --files-from -",
       "uncommented One.pas: its comments are in Unit1.pas\n"
       "uncommented Two.pas: its comments are in Unit1.pas\n"},
      {"printf 'Three.pas\\n' | '" SCRIVLOCK_TOOL "' uncomment One.pas --files-from -",
       "uncommented One.pas: its comments are in Unit1.pas\n"
       "uncommented Three.pas: its comments are in Unit2.pas\n"},
  };
  for (const auto& c : cases) {
    const TRun run = Shell(c.Command);
    EXPECT_EQ(run.ExitCode, 0) << c.Command << ": " << run.Err;
    EXPECT_EQ(run.Out, c.Out) << c.Command;
    ASSERT_EQ(Run("recomment -r .").ExitCode, 0);
    EXPECT_EQ(Snapshot(), original) << c.Command;
  }
  const TRun missing = Run("uncomment --files-from nolist.txt");
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_EQ(missing.Err.rfind("scrivlock: cannot read nolist.txt", 0), 0u) << missing.Err;
}

// Projects name their units: a Lazarus project or package by its list (paths
// relative to it, XML entities read), a program by its uses clause.
TEST_F(TScrivlockProjectsTest, ProjectFilesNameTheirUnits) {
  AddUnits({"app/MainForm.pas", "app/Helpers.pas", "shared/Common.pas", "shared/R&D.pas",
            "app/Unlisted.pas", "pkg/PkgUnit.pas"});
  WriteFile(FTree / "app/project1.lpi",
            "<?xml version=\"1.0\"?>\n<CONFIG><ProjectOptions><Units Count=\"4\">\n"
            "<Unit0><Filename Value=\"project1.lpr\"/><IsPartOfProject Value=\"True\"/></Unit0>\n"
            "<Unit1><Filename Value=\"MainForm.pas\"/></Unit1>\n"
            "<Unit2><Filename Value=\"../shared/R&amp;D.pas\"/></Unit2>\n"
            "<Unit3><Filename Value=\"MainForm.lfm\"/></Unit3>\n"
            "</Units></ProjectOptions></CONFIG>\n");
  WriteFile(FTree / "app/project1.lpr",
            "program project1;\r\nuses\r\n  Helpers, // found beside it\r\n"
            "  Common in '..\\shared\\Common.pas', SysUtils;\r\nbegin\r\nend.\r\n");
  WriteFile(FTree / "pkg/pkg.lpk",
            "<CONFIG><Package><Files><Item><Filename Value=\"PkgUnit.pas\"/></Item></Files>"
            "</Package></CONFIG>\n");
  const auto original = Snapshot();
  const struct {
    std::string Arguments;
    std::string Out;
  } cases[] = {
      {"uncomment app/project1.lpr",
       "uncommented Helpers.pas: its comments are in Unit1.pas\n"
       "uncommented Common.pas: its comments are in Unit1.pas\n"},
      // Folder by folder; the program's units come first, as it is listed first.
      {"uncomment app/project1.lpi",
       "uncommented Helpers.pas: its comments are in Unit1.pas\n"
       "uncommented MainForm.pas: its comments are in Unit2.pas\n"
       "uncommented Common.pas: its comments are in Unit1.pas\n"
       "uncommented R&D.pas: its comments are in Unit2.pas\n"},
      {"uncomment pkg/pkg.lpk", "uncommented PkgUnit.pas: its comments are in Unit1.pas\n"},
  };
  for (const auto& c : cases) {
    TRun run = Run(c.Arguments);
    EXPECT_EQ(run.ExitCode, 0) << c.Arguments << ": " << run.Err;
    EXPECT_EQ(run.Out, c.Out) << c.Arguments;
    EXPECT_EQ(ReadFile(FTree / "app/Unlisted.pas"), original.at("app/Unlisted.pas"));
    run = Run("re" + c.Arguments.substr(2));
    EXPECT_EQ(run.ExitCode, 0) << c.Arguments << ": " << run.Err;
    EXPECT_EQ(Snapshot(), original) << c.Arguments;
  }
}

// The lines programs read: one per unit, stable, tab-separated; check names
// each unit that is not commented and each module, and tells errors apart.
TEST_F(TScrivlockProjectsTest, CheckAndPorcelainTellEachUnitsState) {
  AddUnits({"Done.pas", "Plain.pas", "Stale.pas", "sub/Alone.pas"});
  ASSERT_EQ(Run("uncomment Done.pas Stale.pas sub/Alone.pas").ExitCode, 0);
  // Stale.pas got its comments back behind the tool's back; Alone.pas went.
  WriteFile(FTree / "Stale.pas", UnitText("Stale"));
  fs::remove(FTree / "sub/Alone.pas");
  const struct {
    std::string Arguments;
    int ExitCode;
    std::string Out;
    std::string Err;
  } cases[] = {
      {"status --porcelain", 0,
       "uncommented\tDone.pas\tUnit1.pas\n"
       "commented\tPlain.pas\n"
       "commented\tStale.pas\n"
       "module\tUnit1.pas\tDone.pas\n"
       "stale-module\tUnit2.pas\tStale.pas\n",
       ""},
      {"status --porcelain sub Plain.pas", 0,
       "orphan-module\tsub/Unit1.pas\tsub/Alone.pas\n"
       "commented\tPlain.pas\n",
       ""},
      {"check", 1, "Done.pas: uncommented\nUnit1.pas: module\nUnit2.pas: stale-module\n", ""},
      {"status --check Plain.pas", 0, "", ""},
      {"check Plain.pas Done.pas", 1, "Done.pas: uncommented\n", ""},
      {"check -r sub", 1, "sub/Unit1.pas: orphan-module\n", ""},
      // Missing paths are errors, also beside offenders.
      {"check nosuchdir", 2, "", "scrivlock: cannot read "},
      {"status nosuchdir", 2, "", "scrivlock: cannot read "},
      {"check Done.pas Missing.pas", 2, "Done.pas: uncommented\n", "scrivlock: cannot read "},
  };
  for (const auto& c : cases) {
    const TRun run = Run(c.Arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Arguments << ": " << run.Err;
    EXPECT_EQ(run.Out, c.Out) << c.Arguments;
    EXPECT_EQ(run.Err.substr(0, c.Err.size()), c.Err) << c.Arguments;
  }
}

// On a pipe every message ends in a plain line feed and starts with the file
// it is about or with "scrivlock:", and each result is out as its unit is done.
TEST_F(TScrivlockProjectsTest, MessagesOnAPipeArePlainLines) {
  AddUnits({"A.pas", "B.pas"});
  ASSERT_EQ(Run("uncomment A.pas").ExitCode, 0);
  WriteFile(FTree / "Empty.pas", "");
  const TRun run = Run("uncomment A.pas Empty.pas B.pas Missing.pas");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Out, "uncommented B.pas: its comments are in Unit2.pas\n");
  EXPECT_EQ(run.Err.find('\r'), std::string::npos) << run.Err;
  const std::string tree = FTree.string();
  for (const char* unit : {"A.pas", "Empty.pas", "Missing.pas"}) {
    EXPECT_NE(run.Err.find(tree + "/" + unit + ": "), std::string::npos) << unit << run.Err;
  }
  // No summary and no progress line where no one watches.
  EXPECT_EQ(run.Err.find("scrivlock: "), std::string::npos) << run.Err;
}

// The hook in a real repository: a commit of a stripped unit or of a module
// is refused, also when the unit was restored after it was staged; a commit
// of restored units goes through.
TEST_F(TScrivlockProjectsTest, ThePreCommitHookRefusesStrippedUnitsAndModules) {
  AddUnits({"Greeter.pas", "Other.pas"});
  const std::string hook = std::string(SCRIVLOCK_SOURCE) + "/integrations/git/pre-commit";
  const std::string git = "git -c user.name=t -c user.email=t@example.com ";
  const std::string tool = "SCRIVLOCK='" SCRIVLOCK_TOOL "' ";
  ASSERT_EQ(Shell("git init -q . && cp '" + hook + "' .git/hooks/pre-commit && git add -A && " +
                  tool + git + "commit -qm start")
                .ExitCode,
            0);
  struct TCase {
    const char* Name;
    std::string Steps;  // before the commit is tried
    int ExitCode;
    std::string Err;  // how the hook's message begins
  };
  const TCase cases[] = {
      {"a stripped unit and its module", "'" SCRIVLOCK_TOOL "' uncomment Greeter.pas && git add -A",
       1, "Greeter.pas: uncommented\nUnit1.pas: module\npre-commit: refused"},
      {"a stripped unit alone", "git reset -q Unit1.pas", 1, "Greeter.pas: uncommented\n"},
      {"a stripped unit restored after it was staged", "'" SCRIVLOCK_TOOL "' recomment Greeter.pas",
       1, "Greeter.pas: staged with comment markers\n"},
      {"the restored unit and an edit", "printf '// more\\r\\n' >> Other.pas && git add -A", 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(Shell(c.Steps).ExitCode, 0);
    const TRun run = Shell(tool + git + "commit -qm step");
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_EQ(run.Err.substr(0, c.Err.size()), c.Err) << run.Err;
  }
  EXPECT_EQ(Shell("git status --porcelain").Out, "");
}

}  // namespace
