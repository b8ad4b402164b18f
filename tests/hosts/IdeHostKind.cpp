// The Qt IDE host behind the conformance suite: the real window, offscreen,
// with the boxes it shows answered and kept.
#include <QAction>
#include <QMenuBar>
#include <fstream>

#include "HostUnderTest.h"
#include "hosts/ide/IdeWindow.h"
#include "support/QtTestSupport.h"

namespace scrivlock::hosts::conformance {

using namespace scrivlock::hostintf;

namespace {

// Passes the units' full paths to the window's OpenProject; `others` are only written to the
// folder, so they stay out of the project.
class TIdeHostUnderTest : public THostUnderTest {
 public:
  void Start(const std::string& folder, const std::vector<TFile>& units,
             const std::vector<TFile>& others) override {
    std::vector<std::string> unitFiles;
    for (const TFile& unit : units) {
      unitFiles.push_back(folder + "/" + unit.Name);
      std::ofstream(unitFiles.back(), std::ios::binary) << unit.Text;
    }
    for (const TFile& other : others)
      std::ofstream(folder + "/" + other.Name, std::ios::binary) << other.Text;
    // The project source is a fixed minimal program with CRLF endings, given directly rather than
    // read from the folder.
    FIde.Services().OpenProject(folder + "/Project.dpr",
                                "program Project;\r\n\r\nbegin\r\nend.\r\n", unitFiles);
  }
  TIToolServices& Services() override { return FIde.Services(); }
  std::string ProjectFile() override { return FIde.Services().GetProjectName(); }
  // The window shows each as an error box.
  std::vector<std::string> Escapes() override { return FBoxes.Texts(); }
  bool RemoveUnit(const std::string& fileName) override {
    return FIde.Services().RemoveFromProject(fileName);
  }
  // The IDE can close its project, so this always reports that it ran.
  bool CloseProject() override {
    FIde.Services().CloseProject();
    return true;
  }
  bool LoadPlugIn(const std::string& path, std::string& error) override {
    return FIde.Services().LoadExpertLibrary(path, error);
  }
  void UnloadPlugIns() override { FIde.Services().UnloadExperts(); }
  std::optional<bool> SaveAll() override { return FIde.SaveAll(); }
  int ExpertCount() override { return FIde.Services().ExpertCount(); }
  int AddInNotifierCount() override { return FIde.Services().AddInNotifierCount(); }
  bool HasMenuItem(const std::string& name) override {
    // findChild searches the menu bar's descendants by object name, so `name` must match an
    // action's objectName, not its visible text.
    return FIde.menuBar()->findChild<QAction*>(QString::fromStdString(name)) != nullptr;
  }

 private:
  testing::TBoxRecorder FBoxes;  // made first, so that it answers until the window is gone
  // Declared after FBoxes, so it is destroyed first.
  ide::TIdeWindow FIde;
};

}  // namespace

THostKind IdeHostKind() {
  // The IDE host takes module notifiers, closes projects and loads plug-ins.
  return {"ide", [] { return std::make_unique<TIdeHostUnderTest>(); }, true, true, true};
}

}  // namespace scrivlock::hosts::conformance
