// The in-memory host and the file host behind the conformance suite.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "HostUnderTest.h"
#include "hostintf/InterfacePtr.h"
#include "hosts/files/FileHost.h"
#include "support/MemoryHost.h"

namespace scrivlock::hosts::conformance {

using namespace scrivlock::hostintf;

namespace {

// Writes each file's text in binary mode, so line endings stay exactly as given; a later entry
// with the same name overwrites an earlier one.
void WriteFiles(const std::string& folder, const std::vector<TFile>& files) {
  for (const TFile& file : files)
    std::ofstream(folder + "/" + file.Name, std::ios::binary) << file.Text;
}

// Puts every file on disk first, then opens the project and adds each unit with its text, so
// `others` exist in the folder but never join the project; every query goes straight to the
// wrapped memory host.
class TMemoryHostUnderTest : public THostUnderTest {
 public:
  void Start(const std::string& folder, const std::vector<TFile>& units,
             const std::vector<TFile>& others) override {
    WriteFiles(folder, units);
    WriteFiles(folder, others);
    FHost.OpenProject(folder + "/Project.dpr");
    for (const TFile& unit : units) FHost.AddUnit(folder + "/" + unit.Name, unit.Text);
  }
  TIToolServices& Services() override { return *FHost.ToolServices(); }
  std::string ProjectFile() override { return FHost.ProjectFile(); }
  std::vector<std::string> Escapes() override { return FHost.UnhandledExceptions(); }
  std::optional<int> LiveInterfaces() override { return FHost.LiveInterfaces(); }
  std::vector<std::string> ReferenceFaults() override { return FHost.ReferenceFaults(); }
  bool RemoveUnit(const std::string& fileName) override { return FHost.RemoveUnit(fileName); }
  // The memory host has a close operation, so this always reports that it ran.
  bool CloseProject() override {
    FHost.CloseProject();
    return true;
  }
  bool LoadPlugIn(const std::string& path, std::string& error) override {
    return FHost.LoadExpertLibrary(path, &error);
  }
  void UnloadPlugIns() override { FHost.UnloadExperts(); }
  int ExpertCount() override { return FHost.ExpertCount(); }
  int AddInNotifierCount() override { return FHost.AddInNotifierCount(); }
  bool HasMenuItem(const std::string& name) override {
    return FHost.FindMenuItem(name).has_value();
  }

 private:
  TMemoryHost FHost;
};

// The file host tells its user what a plug-in let out on stderr, which is
// caught in a file while the host lives.
class TFileHostUnderTest : public THostUnderTest {
 public:
  // `fromDrafts`: the units' texts are put into the host's buffers by a writer
  // once it has started, so that its writers start from drafts, not files.
  explicit TFileHostUnderTest(bool fromDrafts) : FFromDrafts(fromDrafts) {
    // Flushing before the redirect keeps stderr text buffered earlier out of the caught file; the
    // saved duplicate of fd 2 lets the destructor put the real stderr back.
    std::fflush(stderr);
    FCaught = std::tmpfile();
    FStderr = ::dup(STDERR_FILENO);
    ::dup2(::fileno(FCaught), STDERR_FILENO);
  }
  ~TFileHostUnderTest() override {
    // The host goes first so that whatever it writes to stderr while tearing down is still caught;
    // the flush then pushes buffered text out before fd 2 is restored.
    FHost.reset();
    std::fflush(stderr);
    ::dup2(FStderr, STDERR_FILENO);
    ::close(FStderr);
    // A file from tmpfile is removed when closed, so nothing is left behind.
    std::fclose(FCaught);
  }

  void Start(const std::string& folder, const std::vector<TFile>& units,
             const std::vector<TFile>& others) override {
    // From drafts, disk holds only a placeholder, so the real text can reach the host only through
    // the writers below.
    std::vector<TFile> onDisk = units;
    if (FFromDrafts) {
      for (TFile& unit : onDisk) unit.Text = "on disk";
    }
    WriteFiles(folder, onDisk);
    WriteFiles(folder, others);
    FHost = std::make_unique<TFileHost>(folder);
    // Plain file mode stops here, with the units' real texts already on disk.
    if (!FFromDrafts) return;
    for (const TFile& unit : units) {
      TInterfacePtr<TIModuleInterface> module(
          Services().GetModuleInterface(folder + "/" + unit.Name));
      TInterfacePtr<TIEditorInterface> editor(module->GetEditorInterface());
      TInterfacePtr<TIEditWriter> writer(editor->CreateWriter());
      // After the text is inserted, deleting to 1 << 30 (1073741824), a position past the end of
      // any test buffer, removes the placeholder so the draft holds just the unit's text.
      writer->Insert(unit.Text.c_str());
      writer->DeleteTo(1 << 30);
    }
  }
  TIToolServices& Services() override { return *FHost->ToolServices(); }
  // The file host's project is its folder, so there is no project file.
  std::string ProjectFile() override { return {}; }
  std::vector<std::string> Escapes() override {
    // Flushing moves stdio-buffered text into the file; opening it again through /proc reads from
    // its start without moving FCaught's own position.
    std::fflush(stderr);
    std::ifstream in("/proc/self/fd/" + std::to_string(::fileno(FCaught)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::optional<int> LiveInterfaces() override { return FHost->LiveInterfaces(); }
  std::optional<bool> SaveAll() override {
    std::string error;
    // The error text is dropped; only Commit's result is returned.
    return FHost->Commit(&error);
  }

 private:
  bool FFromDrafts;
  // Temporary file that fd 2 points at while this object lives.
  std::FILE* FCaught = nullptr;
  // Duplicate of the original stderr, kept to restore it.
  int FStderr = -1;
  // Made in Start, once the files are on disk.
  std::unique_ptr<TFileHost> FHost;
};

}  // namespace

#ifdef SCRIVLOCK_CONFORMANCE_IDE
THostKind IdeHostKind();
#endif

// The three flags are ModuleNotifiers, ClosesProjects and LoadsPlugIns: the memory host has all
// three, both file kinds have none, and the IDE kind is appended only when the build defines
// SCRIVLOCK_CONFORMANCE_IDE.
std::vector<THostKind> HostKinds() {
  std::vector<THostKind> kinds = {
      {"memory", [] { return std::make_unique<TMemoryHostUnderTest>(); }, true, true, true},
      {"files", [] { return std::make_unique<TFileHostUnderTest>(false); }, false, false, false},
      {"files_from_drafts", [] { return std::make_unique<TFileHostUnderTest>(true); }, false, false,
       false},
  };
#ifdef SCRIVLOCK_CONFORMANCE_IDE
  kinds.push_back(IdeHostKind());
#endif
  return kinds;
}

}  // namespace scrivlock::hosts::conformance
