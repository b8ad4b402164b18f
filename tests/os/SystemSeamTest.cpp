// The system seam: the durable write's identity checks and exclusive creation,
// temporary names, and folder locks taken once per folder in one order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "os/DurableWrite.h"
#include "os/FileIdentity.h"
#include "os/FolderLock.h"

namespace scrivlock::os {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SystemSeamTest : public ::testing::Test {
 protected:
  SystemSeamTest() {
    FFolder = fs::temp_directory_path() /
              ("scrivlock-os-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
  }
  ~SystemSeamTest() override {
    SetCommitHook(nullptr);
    fs::remove_all(FFolder);
  }
  std::string PathOf(const std::string& name) const { return (FFolder / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(FFolder / name, std::ios::binary) << text;
  }
  // No temporary file is left in the folder.
  void ExpectNoTemporaryFiles() const {
    for (const auto& entry : fs::directory_iterator(FFolder))
      EXPECT_EQ(TempNameOwner(entry.path().filename().string()), 0) << entry.path();
  }

  fs::path FFolder;
};

TEST_F(SystemSeamTest, ANewFileTakesNoNameThatAnythingHolds) {
  ASSERT_EQ(::symlink(PathOf("nowhere/keys").c_str(), PathOf("Dangling.pas").c_str()), 0);
  Write("File.pas", "theirs");
  for (const char* name : {"Dangling.pas", "File.pas"}) {
    std::string error;
    EXPECT_FALSE(WriteNewFile(PathOf(name), "mine", error)) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_TRUE(NameHeld(PathOf(name)));
  }
  EXPECT_FALSE(fs::exists(FFolder / "nowhere"));
  EXPECT_EQ(ReadFile(FFolder / "File.pas"), "theirs");
  std::string error;
  TFileIdentity written;
  ASSERT_TRUE(WriteNewFile(PathOf("New.pas"), "mine", error, &written)) << error;
  EXPECT_EQ(ReadFile(FFolder / "New.pas"), "mine");
  TFileIdentity onDisk;
  ASSERT_TRUE(IdentityAt(PathOf("New.pas"), onDisk));
  EXPECT_TRUE(onDisk.SameState(written));
  ExpectNoTemporaryFiles();
}

// What happens to the file between the read and the replace or delete, at
// the last moment (the commit hook).
struct TChangeRow {
  const char* Name;
  const char* Shell;  // run in the folder; empty: nothing happens
};

const TChangeRow kChanges[] = {
    {"Nothing", ""},
    {"AppendedInPlace", "printf ' more' >> F.pas"},
    {"SavedAsideAndRenamed", "printf theirs > .n && mv .n F.pas"},
    {"SwappedForALink", "printf victim > V.txt && ln -sfn V.txt F.pas"},
    {"Removed", "rm F.pas"},
};

class SystemSeamChangeTest : public SystemSeamTest,
                             public ::testing::WithParamInterface<TChangeRow> {
 protected:
  static std::string gShell;
  static void RunShell(const char* /*step*/, const std::string& name) {
    if (gShell.empty()) return;
    const std::string command = "cd '" + fs::path(name).parent_path().string() + "' && " + gShell;
    ASSERT_EQ(std::system(command.c_str()), 0);
    gShell.clear();
  }
};
std::string SystemSeamChangeTest::gShell;

TEST_P(SystemSeamChangeTest, ReplacesOrDeletesOnlyTheFileAsItWasRead) {
  const bool unchanged = *GetParam().Shell == '\0';
  for (const bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "replace" : "delete");
    Write("F.pas", "original");
    fs::remove(FFolder / "V.txt");
    TFileIdentity read;
    ASSERT_TRUE(IdentityAt(PathOf("F.pas"), read));
    gShell = GetParam().Shell;
    SetCommitHook(&RunShell);
    std::string error;
    const bool done = replace ? ReplaceFile(PathOf("F.pas"), "new", read, error)
                              : RemoveChecked(PathOf("F.pas"), read, error);
    const bool removed = std::string(GetParam().Name) == "Removed";
    // A file already gone is deleted as asked.
    EXPECT_EQ(done, unchanged || (removed && !replace)) << error;
    if (unchanged) {
      EXPECT_EQ(replace ? ReadFile(FFolder / "F.pas") : std::string(), replace ? "new" : "");
      EXPECT_EQ(fs::exists(FFolder / "F.pas"), replace);
    } else if (!removed) {
      EXPECT_NE(error.find("changed on disk"), std::string::npos) << error;
      EXPECT_NE(ReadFile(FFolder / "F.pas"), "new");
      EXPECT_TRUE(fs::exists(fs::symlink_status(FFolder / "F.pas")));
    }
    if (fs::exists(FFolder / "V.txt")) EXPECT_EQ(ReadFile(FFolder / "V.txt"), "victim");
    ExpectNoTemporaryFiles();
    fs::remove(FFolder / "F.pas");
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, SystemSeamChangeTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SystemSeamTest, TemporaryNamesAreShortAndTellTheirProcess) {
  const std::string temp = TempNameIn("/some/folder", 7);
  const std::string name = fs::path(temp).filename().string();
  EXPECT_LT(name.size(), 32u);
  EXPECT_EQ(TempNameOwner(name), ::getpid());
  const struct {
    const char* Name;
    pid_t Owner;
  } rows[] = {
      {".scrivlock-123-4.tmp", 123},
      {".Greeter.pas.scrivlock-123.tmp", 123},  // the older form
      {".Greeter.pas.scrivlock-123-4.tmp", 123},
      {".scrivlock-12x-4.tmp", 0},
      {"Greeter.pas", 0},
      {".scrivlock-123-4.tmp.pas", 0},
      {".scrivlock-1234567890-1.tmp", 0},  // more digits than any process number
  };
  for (const auto& row : rows) EXPECT_EQ(TempNameOwner(row.Name), row.Owner) << row.Name;
}

// Two names of one folder are one lock (a second flock on the same folder from
// this process would wait for the first); several folders are locked in the
// order of their identities, whatever names they are given by.
TEST_F(SystemSeamTest, FolderLocksAreTakenOncePerFolderInOneOrder) {
  fs::create_directories(FFolder / "a");
  fs::create_directories(FFolder / "b");
  fs::create_directory_symlink(FFolder / "a", FFolder / "z-link-to-a");
  const std::string a = PathOf("a"), b = PathOf("b"), linkToA = PathOf("z-link-to-a");
  auto inodes = [](const std::vector<std::string>& folders) {
    std::vector<ino_t> numbers;
    for (const std::string& folder : folders) {
      TFileIdentity identity;
      EXPECT_TRUE(IdentityAt(folder + "/.", identity));
      numbers.push_back(identity.Inode);
    }
    return numbers;
  };
  std::vector<ino_t> first;
  {
    const TFolderLocks locks({linkToA, b, a}, 1);
    ASSERT_EQ(locks.Folders().size(), 2u);
    first = inodes(locks.Folders());
    EXPECT_LT(first[0], first[1]);
    // Held: another holder gives up after its time.
    EXPECT_THROW(TFolderLocks({a}, 0.05), TLockTimeout);
  }
  const TFolderLocks again({b, linkToA}, 0.05);
  EXPECT_EQ(inodes(again.Folders()), first);
}

}  // namespace
}  // namespace scrivlock::os
