/*
 * Checks TModuleIndex, which reads the project's units once and then answers which modules comment
 * a unit and which unit a module comments, against the commands that consult it and against
 * FindCommentingModules, which searches every unit. A TMemoryHost holds the units, counts the
 * readers made per file and can fail chosen ones. The fixture opens a project, keeps a
 * TUnitFileList in step with the units it adds, and at teardown requires every interface object
 * given back. Commands report through a site that records messages and lets every deletion
 * succeed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/Commands.h"
#include "commands/ModuleIndex.h"
#include "hostintf/ToolServices.h"
#include "source/SourceClass.h"
#include "support/MemoryHost.h"

namespace scrivlock::commands {
namespace {

using hosts::TMemoryHost;

const std::string kUnitText = "unit Main;\r\n// a note\r\ninterface\r\nimplementation\r\nend.\r\n";
const std::string kMain = "/p/Main.pas";
const std::string kOther = "/p/Other.pas";
const std::string kNewUnit = "/p/Unit1.pas";

// Collects messages for counting, ignores buttons and reports each deletion as done.
class TSilentSite : public TCommandSite {
 public:
  std::vector<std::string> Messages;
  void SetButtonEnabled(TCommandButton, bool) noexcept override {}
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool DeleteModuleFile(const std::string&) override { return true; }
};

class TModuleIndexTest : public ::testing::Test {
 public:
  // FScope is declared after FHost, so it is built from a host that already exists.
  TModuleIndexTest() : FScope(FHost.ToolServices()) { FHost.OpenProject("/p/Project1.dpr"); }
  void TearDown() override { EXPECT_EQ(FHost.LiveInterfaces(), 0); }

  // Adds to host and list alike: commands and index see units only through the list.
  void AddUnit(const std::string& fileName, const std::string& text) {
    ASSERT_TRUE(FHost.AddUnit(fileName, text));
    FUnits.Add(fileName);
  }

  TMemoryHost FHost;
  hostintf::TToolServicesScope FScope;
  TUnitFileList FUnits;
  TSilentSite FSite;
};

// The index is read once, and the commands then find modules in it without
// reading any other unit, keeping it current as they create and delete them.
TEST_F(TModuleIndexTest, CommandsKeepTheIndexCurrentAndReadNoOtherUnit) {
  AddUnit(kMain, kUnitText);
  AddUnit(kOther, "unit Other;\r\nend.\r\n");
  TModuleIndex index(FUnits);
  // Building the index read Other.pas exactly once; the last line of this test shows no command
  // read it again.
  EXPECT_EQ(FHost.ReaderCount(kOther), 1);

  ASSERT_TRUE(UnCommentUnit(FSite, FUnits, kMain, &index));
  // The new module takes the first free name, /p/Unit1.pas; the list belongs to the test and is
  // extended by hand.
  FUnits.Add(kNewUnit);
  EXPECT_EQ(index.ModulesOf("Main.pas"), std::vector<std::string>{kNewUnit});
  EXPECT_EQ(index.UnitOf(kNewUnit), "Main.pas");
  // Refused as uncommented already, from the index.
  EXPECT_FALSE(UnCommentUnit(FSite, FUnits, kMain, &index));
  // The second attempt produced exactly one message, the refusal.
  EXPECT_EQ(FSite.Messages.size(), 1u);

  ASSERT_TRUE(ReCommentUnit(FSite, FUnits, kMain, &index));
  // Re-commenting restores the unit's text and drops the module from the index both ways.
  EXPECT_EQ(FHost.Text(kMain), kUnitText);
  EXPECT_TRUE(index.ModulesOf("Main.pas").empty());
  EXPECT_EQ(index.UnitOf(kNewUnit), "");
  EXPECT_EQ(FHost.ReaderCount(kOther), 1);
}

// The index finds what FindCommentingModules finds: several modules, a
// module whose text cannot be read, and a file that is one no more.
TEST_F(TModuleIndexTest, AgreesWithTheSearchOfEveryUnit) {
  AddUnit(kMain, kUnitText);
  ASSERT_TRUE(UnCommentUnit(FSite, FUnits, kMain));
  FUnits.Add(kNewUnit);
  AddUnit("/p/Copy.pas", *FHost.Text(kNewUnit));
  AddUnit("/p/Unreadable.pas", *FHost.Text(kNewUnit));
  // Readers of Unreadable.pas fail, the path being given here in lower case; both searches leave
  // it out and count 2.
  FHost.Faults().FailingReaders = {"/p/unreadable.pas"};
  TModuleIndex index(FUnits);
  std::string moduleFile;
  EXPECT_EQ(FindCommentingModules(kMain, FUnits, moduleFile), 2);
  EXPECT_EQ(index.ModulesOf("Main.pas"), (std::vector<std::string>{kNewUnit, "/p/Copy.pas"}));

  FHost.SetText("/p/Copy.pas", "unit Copy;\r\nend.\r\n");
  // Reread brings one file's entry up to date after its text changed, so Copy.pas no longer
  // counts.
  index.Reread("/p/Copy.pas");
  EXPECT_EQ(index.ModulesOf("Main.pas"), std::vector<std::string>{kNewUnit});
  EXPECT_EQ(FindCommentingModules(kMain, FUnits, moduleFile), 1);
}

// OwnerOf names a unit exactly when IsModuleOf accepts the head for it.
TEST(TModuleIndexOwnerTest, NamesTheUnitIsModuleOfAccepts) {
  // OwnerOf must name the unit exactly when IsModuleOf accepts the head; rows with no owner check
  // OwnerOf alone, and a header that begins after 1023 blanks lies past what OwnerOf examines.
  const std::string header = "Unit Unit1;\r\ninterface\r\n{$ifopt R+}\r\n{$ifopt R-}\r\n";
  const struct {
    const char* Name;
    std::string Head;
    std::string Owner;
  } cases[] = {
      {"a module", header + "Commenting File: [Main.pas]\r\n{NOTUNCOMMENTABLE}\r\n", "Main.pas"},
      {"no header", "unit Main;\r\nend.\r\n", ""},
      {"a bracket before the header", "] " + header + "Commenting File: [Main.pas]\r\n", ""},
      {"no closing bracket", header + "Commenting File: [Main.pas\r\n", ""},
      {"a header past the probe", std::string(1023, ' ') + "Commenting File: [Main.pas]", ""},
      {"a zero byte before it", header + std::string(1, '\0') + "Commenting File: [Main.pas]", ""},
      {"blanks in the name's item", header + "Commenting File:   [Odd.pp]  \r\n", "Odd.pp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TModuleIndex::OwnerOf(c.Head), c.Owner) << c.Name;
    if (!c.Owner.empty()) {
      TByteStream head(c.Head);
      // The owner found by OwnerOf is handed to IsModuleOf, which must accept the same head.
      EXPECT_TRUE(source::TSourceClass().IsModuleOf(head, c.Owner)) << c.Name;
    }
  }
}

}  // namespace
}  // namespace scrivlock::commands
