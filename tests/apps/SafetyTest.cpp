// The scrivlock tool beside other programs and in folders made by someone
// else: files changed, swapped or planted while it runs (at exactly the worst
// moment, through RaceShim.cpp, and once at random), links planted in the
// folder, names near the system's limits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct TRun {
  int ExitCode = -1;
  std::string Err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool Holds(const fs::path& path, const std::string& text) {
  return ReadFile(path).find(text) != std::string::npos;
}

class TSafetyTest : public ::testing::Test {
 protected:
  TSafetyTest() {
    FRoot = fs::temp_directory_path() /
            ("scrivlock-safety-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FRoot);
    FProject = FRoot / "project";
    FOutside = FRoot / "outside";
    fs::create_directories(FOutside);
    fs::copy(fs::path(SCRIVLOCK_EXAMPLES) / "demo", FProject);
    WriteFile(FOutside / "victim.txt", "victim\n");
  }
  ~TSafetyTest() override { fs::remove_all(FRoot); }

  // Runs the tool in `in` (default: the project folder); `race`:
  // "<step>:<name>=<command>"
  // for RaceShim.cpp, run in the project folder.
  TRun Run(const std::string& arguments, const std::string& race = "",
           const fs::path& in = {}) const {
    std::string prefix;
    if (!race.empty()) {
      const size_t equals = race.find('=');
      prefix = "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" SCRIVLOCK_RACE_SHIM
               "' SCRIVLOCK_RACE_AT='" +
               race.substr(0, equals) + "' SCRIVLOCK_RACE_RUN=\"" + race.substr(equals + 1) + "\" ";
    }
    const fs::path err = FRoot / "err";
    const std::string command = "cd '" + (in.empty() ? FProject : in).string() + "' && " + prefix +
                                "'" SCRIVLOCK_TOOL "' " + arguments + " >/dev/null 2>'" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(err)};
  }

  fs::path FRoot, FProject, FOutside;
};

// --- Another program at the worst moment --------------------------------------

struct TRaceRow {
  const char* Name;
  bool Uncommented;  // the unit is uncommented (into Unit1.pas) first
  const char* Command;
  const char* Race;  // for Run
  // What must hold afterwards: this file (in the project) holds this text.
  const char* File;
  const char* Text;
};

const TRaceRow kRaceRows[] = {
    {"UnitSwappedForALinkBeforeItIsReplaced", false, "uncomment Greeter.pas",
     "check:Greeter.pas=ln -s ../outside/victim.txt .s && mv -T .s Greeter.pas", nullptr, nullptr},
    {"UnitAppendedToBeforeItIsReplaced", false, "uncomment Greeter.pas",
     "check:Greeter.pas=echo '// edit' >> Greeter.pas", "Greeter.pas", "says hello"},
    {"UnitSavedAsAnEditorDoesBeforeItIsReplaced", false, "uncomment Greeter.pas",
     "check:Greeter.pas=cp Greeter.pas .e && echo '// edit' >> .e && mv .e Greeter.pas",
     "Greeter.pas", "// edit"},
    {"ModuleNamePlantedBeforeTheModuleIsCreated", false, "uncomment Greeter.pas",
     "link:Unit1.pas=printf mine > Unit1.pas", "Unit1.pas", "mine"},
    {"RestoredUnitSwappedForALinkBeforeItIsReplaced", true, "recomment Greeter.pas",
     "check:Greeter.pas=ln -s ../outside/victim.txt .s && mv -T .s Greeter.pas", "Unit1.pas",
     "says hello"},
    {"UnitAppendedToBeforeRecommentReplacesIt", true, "recomment Greeter.pas",
     "check:Greeter.pas=echo '// edit' >> Greeter.pas", "Greeter.pas", "// edit"},
    {"ModuleEditedByHandBeforeItIsDeleted", true, "recomment Greeter.pas",
     "check:Unit1.pas=echo '// mine' >> Unit1.pas", "Unit1.pas", "// mine"},
    {"ModuleReplacedByAnotherBeforeItIsDeleted", true, "recomment Greeter.pas",
     "check:Unit1.pas=printf other > .o && mv .o Unit1.pas", "Unit1.pas", "other"},
};

class TRaceTest : public TSafetyTest, public ::testing::WithParamInterface<TRaceRow> {};

// Whatever the other program did is kept, nothing outside the project is
// written, and the run says it failed.
TEST_P(TRaceTest, KeepsWhatTheOtherProgramDidAndFails) {
  const TRaceRow& row = GetParam();
  if (row.Uncommented) {
    ASSERT_EQ(Run("uncomment Greeter.pas").ExitCode, 0);
  }
  const TRun run = Run(row.Command, row.Race);
  EXPECT_EQ(run.ExitCode, 2) << run.Err;
  EXPECT_EQ(ReadFile(FOutside / "victim.txt"), "victim\n");
  if (row.File) {
    EXPECT_TRUE(Holds(FProject / row.File, row.Text)) << ReadFile(FProject / row.File);
  }
  // Every comment is still in some file of the project.
  std::string all;
  for (const auto& entry : fs::directory_iterator(FProject))
    if (entry.is_regular_file()) all += ReadFile(entry.path());
  EXPECT_NE(all.find("says hello"), std::string::npos);
  EXPECT_NE(all.find("only needed for tracing"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Races, TRaceTest, ::testing::ValuesIn(kRaceRows),
                         [](const auto& info) { return std::string(info.param.Name); });

// The same with luck instead of a hook: a line appended to the unit at a random
// moment of a run is never lost, whether it lands before the run reads the
// unit, while it works, or after it has replaced it.
TEST_F(TSafetyTest, ALineAppendedAtARandomMomentIsNeverLost) {
  std::string big = ReadFile(FProject / "Greeter.pas");
  big.resize(big.rfind("end."));
  for (int i = 0; i < 20000; ++i)
    big += "{ comment " + std::to_string(i) + " } const C" + std::to_string(i) + " = " +
           std::to_string(i) + ";\n";
  big += "end.\n";
  std::mt19937 random(12345);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    for (const auto& entry : fs::directory_iterator(FProject))
      if (entry.path().filename() != "Demo.dpr") fs::remove(entry.path());
    WriteFile(FProject / "Big.pas", big);
    const auto delay = std::chrono::microseconds(random() % 60000);
    std::thread other([&] {
      std::this_thread::sleep_for(delay);
      std::ofstream(FProject / "Big.pas", std::ios::app) << "appended\n";
    });
    const TRun run = Run("uncomment Big.pas");
    other.join();
    EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 2) << run.Err;
    EXPECT_TRUE(Holds(FProject / "Big.pas", "appended")) << "exit " << run.ExitCode;
    if (run.ExitCode == 2) {
      EXPECT_TRUE(Holds(FProject / "Big.pas", "{ comment 19999 }"));
    }
  }
}

// --- Folders made by someone else ----------------------------------------------

TEST_F(TSafetyTest, ANameHeldByADanglingLinkIsNeitherWrittenThroughNorTaken) {
  fs::create_symlink("../outside/authorized_keys", FProject / "Unit1.pas");
  for (const char* unit : {"Greeter.pas", "MathUtil.pas"}) {
    const TRun run = Run(std::string("uncomment ") + unit);
    ASSERT_EQ(run.ExitCode, 0) << unit << ": " << run.Err;
  }
  EXPECT_FALSE(fs::exists(FOutside / "authorized_keys"));
  EXPECT_TRUE(fs::is_symlink(FProject / "Unit1.pas"));
  EXPECT_TRUE(Holds(FProject / "Unit2.pas", "Commenting File: [Greeter.pas]"));
  EXPECT_TRUE(Holds(FProject / "Unit3.pas", "Commenting File: [MathUtil.pas]"));
}

TEST_F(TSafetyTest, AUnitLinkedOutOfTheProjectIsRefusedUnlessLinksMayBeFollowed) {
  const std::string outside = ReadFile(FProject / "MathUtil.pas");
  WriteFile(FOutside / "Setup.pas", outside);
  fs::remove(FProject / "MathUtil.pas");
  fs::create_symlink("../outside/Setup.pas", FProject / "MathUtil.pas");
  TRun run = Run("uncomment MathUtil.pas");
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  EXPECT_NE(run.Err.find((FOutside / "Setup.pas").string()), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("--follow-links"), std::string::npos) << run.Err;
  EXPECT_EQ(ReadFile(FOutside / "Setup.pas"), outside);
  EXPECT_FALSE(fs::exists(FProject / "Unit1.pas"));

  run = Run("--follow-links uncomment MathUtil.pas");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(ReadFile(FOutside / "Setup.pas"), outside);

  // A link that stays inside the project is followed.
  fs::create_directories(FProject / "sub");
  fs::rename(FProject / "Greeter.pas", FProject / "sub" / "Greeter.pas");
  fs::create_symlink("sub/Greeter.pas", FProject / "Greeter.pas");
  run = Run("uncomment Greeter.pas");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_FALSE(Holds(FProject / "sub" / "Greeter.pas", "says hello"));
}

// Names held by a FIFO and a dangling link are passed over without opening
// either, and a crafted second module for the unit makes Re-Comment refuse and
// change nothing.
TEST_F(TSafetyTest, PlantedEntriesAndACraftedModuleChangeNothingTheyShouldNot) {
  ASSERT_EQ(::mkfifo((FProject / "Unit1.pas").c_str(), 0644), 0);
  fs::create_symlink("../outside/nothing.pas", FProject / "Unit2.pas");
  TRun run = Run("--lock-timeout 5 uncomment Greeter.pas");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(Holds(FProject / "Unit3.pas", "Commenting File: [Greeter.pas]"));
  EXPECT_FALSE(fs::exists(FOutside / "nothing.pas"));

  WriteFile(FProject / "Unit4.pas",
            "unit Unit4;\r\ninterface\r\nCommenting File: [Greeter.pas]\r\n"
            "(*00000001,Keys  ,99999999*)\r\n'forged'\r\n");
  const std::string stripped = ReadFile(FProject / "Greeter.pas");
  run = Run("recomment Greeter.pas");
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  EXPECT_EQ(ReadFile(FProject / "Greeter.pas"), stripped);
  EXPECT_TRUE(Holds(FProject / "Unit3.pas", "says hello"));
  EXPECT_TRUE(fs::exists(FProject / "Unit4.pas"));

  fs::remove(FProject / "Unit4.pas");
  run = Run("recomment Greeter.pas");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(Holds(FProject / "Greeter.pas", "says hello"));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(FProject / "Unit1.pas")));
}

// A name of up to the system's 255 bytes, and a folder reached through a link
// (whose two names once took two locks on one folder, each waiting for the
// other).
TEST_F(TSafetyTest, NamesNearTheLimitsAndLinkedFoldersWork) {
  const std::string original = ReadFile(FProject / "Greeter.pas");
  for (size_t length : {240, 251, 255}) {
    SCOPED_TRACE(length);
    const std::string ident = "G" + std::string(length - 5, 'x');
    std::string text = original;
    text.replace(text.find("Greeter"), 7, ident);
    WriteFile(FProject / (ident + ".pas"), text);
    TRun run = Run("uncomment " + ident + ".pas");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    run = Run("recomment " + ident + ".pas");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadFile(FProject / (ident + ".pas")), text);
    fs::remove(FProject / (ident + ".pas"));
  }
  fs::create_directory_symlink(FProject, FRoot / "linked");
  const TRun run = Run("--lock-timeout 2 uncomment Greeter.pas", "", FRoot / "linked");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  for (const auto& entry : fs::directory_iterator(FProject))
    EXPECT_NE(entry.path().extension(), ".tmp") << "left behind: " << entry.path();
}

}  // namespace
