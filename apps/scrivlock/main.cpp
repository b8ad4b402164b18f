// scrivlock: the Uncomment and Re-Comment commands on Object Pascal units,
// folder by folder, run on the file-backed host. See `scrivlock --help`.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Console.h"
#include "RunServices.h"
#include "Selection.h"
#include "base/FileNames.h"
#include "commands/Commands.h"
#include "commands/Messages.h"
#include "commands/ModuleIndex.h"
#include "hostintf/ToolServices.h"
#include "hosts/files/FileHost.h"
#include "source/SourceClass.h"

namespace {

using namespace scrivlock;
using app::TConsole;
using hosts::TFileHost;
namespace fs = std::filesystem;

enum TExitCode { ecDone = 0, ecRefused = 1, ecError = 2 };

TConsole* Console = nullptr;  // the run's, set by main

void Report(const std::string& text) {
  Console->Message(text);
}

// A message about `fileName` that does not name a place in it: it starts with
// the file's name, so that every message of a long run says what it is about.
void ReportAbout(const std::string& fileName, const std::string& text) {
  Report(fileName + ": " + text);
}

// The commands' site on a terminal: no buttons, messages on stderr, and the
// module's file deleted by the host when it saves.
class TConsoleSite : public commands::TCommandSite {
 public:
  TConsoleSite(TFileHost& host, std::string unitFile)
      : FHost(host), FUnitFile(std::move(unitFile)) {}
  void SetButtonEnabled(commands::TCommandButton, bool) noexcept override {}
  void ShowMessage(const std::string& text) override { ReportAbout(FUnitFile, text); }
  // As Free Pascal says it, so that an editor reading the output can jump there.
  void ShowMessageAt(const std::string& text, const commands::TTextPlace& place) override {
    Report(commands::MsgAt(place.FileName, place.Line, place.Column, text));
  }
  bool DeleteModuleFile(const std::string& fileName) override {
    FHost.ScheduleDelete(fileName);
    return true;
  }

 private:
  TFileHost& FHost;
  std::string FUnitFile;
};

const char* ChangeVerb(TFileHost::TChangeKind kind) {
  switch (kind) {
    case TFileHost::ckCreate:
      return "create";
    case TFileHost::ckRewrite:
      return "rewrite";
    case TFileHost::ckDelete:
      return "delete";
  }
  return "";
}

struct TOptions {
  std::string Project;
  bool DryRun = false;
  double LockTimeout = 10;
  // How Uncomment reads comments (the host's project options).
  std::string Dialect = "auto";
  bool KeepLines = true;
  bool Recursive = false;
  std::vector<std::string> FilesFrom;
  bool NulSeparated = false;
  bool Porcelain = false;
  bool FollowLinks = false;
};

// What the earlier units of one call did: a later unit must not meet a file
// that an earlier one deleted.
struct TCall {
  std::set<std::string> Deleted;
  std::set<std::string> Said;  // a dry run's changes told so far
  size_t Done = 0;             // units worked through
  size_t Total = 0;            // units of the whole run
};

// A file's name without its folder. On this system only '/' separates
// folders: "a:b.pas" is one name.
std::string_view NameOf(std::string_view fileName) {
  return fileName.substr(fileName.rfind('/') + 1);
}

std::string FolderOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
}

// The file of exactly that name; failing that, the one name among `listed`
// (or, when it is not the listed folder's, the one file in its folder) that
// differs from it in letter case only, as a user may type it.
std::string ExistingName(const std::string& fileName, const std::vector<std::string>& listed,
                         const std::string& listedFolder) {
  const std::string folder = FolderOf(fileName);
  // The listing is sorted, and taken under the folder's lock.
  if (folder == listedFolder && std::binary_search(listed.begin(), listed.end(), fileName))
    return fileName;
  std::error_code error;
  if (fs::symlink_status(fileName, error).type() != fs::file_type::not_found) return fileName;
  const std::string_view name = NameOf(fileName);
  std::string found;
  auto consider = [&](const std::string& candidate) {
    if (!SameText(NameOf(candidate), name)) return true;
    if (!found.empty()) return false;  // more than one: none is meant more than another
    found = candidate;
    return true;
  };
  if (folder == listedFolder && IsUnitFileName(name)) {
    for (const std::string& candidate : listed) {
      if (!consider(candidate)) return fileName;
    }
  } else {
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (!consider(entry.path().string())) return fileName;
    }
  }
  return found.empty() ? fileName : found;
}

// Checks of the unit's file before anything reads it: the exit status when it
// must not be worked on (after its message), else none.
std::optional<int> CheckUnitFile(bool uncomment, const std::string& unitFile) {
  // On this system ':' and '\\' are part of a file name, but a commenting
  // module's header would read them as folder separators.
  const std::string_view name = NameOf(unitFile);
  if (name.find_first_of(":\\") != std::string_view::npos) {
    ReportAbout(unitFile, commands::MsgUnrecordableName(unitFile));
    return ecRefused;
  }
  struct stat info {};
  if (::stat(unitFile.c_str(), &info) != 0) {
    ReportAbout(unitFile, commands::MsgCannotRead(unitFile, std::strerror(errno)));
    return ecError;
  }
  if (!S_ISREG(info.st_mode)) {
    const char* kind = S_ISDIR(info.st_mode)    ? "it is a folder"
                       : S_ISFIFO(info.st_mode) ? "it is a FIFO, not a regular file"
                                                : "it is not a regular file";
    ReportAbout(unitFile, commands::MsgCannotRead(unitFile, kind));
    return ecError;
  }
  if (::access(unitFile.c_str(), R_OK) != 0) {
    ReportAbout(unitFile, commands::MsgCannotRead(unitFile, std::strerror(errno)));
    return ecError;
  }
  // Refused by its size before a byte of it is read.
  if (info.st_size > TByteStream::kMaxSize) {
    ReportAbout(unitFile, uncomment ? commands::MsgTooLarge(unitFile)
                                    : commands::MsgCannotRead(unitFile, "it is larger than 2 GB"));
    return uncomment ? ecRefused : ecError;
  }
  if (info.st_nlink > 1) {
    ReportAbout(unitFile, commands::MsgSeveralLinks(unitFile, static_cast<int64_t>(info.st_nlink)));
    return ecRefused;
  }
  // Also for a process that may write anyway (root): nobody means it to change.
  if ((info.st_mode & 0222) == 0 || ::access(unitFile.c_str(), W_OK) != 0) {
    ReportAbout(unitFile, commands::MsgReadOnly(unitFile));
    return ecRefused;
  }
  return std::nullopt;
}

// The locks of the folders a run writes in: the project's, taken first, and
// those of the folders that links among its units point into, taken as they
// are met. Every lock is held until the run leaves the project's folder. A
// folder is locked once, whatever name leads to it: a second lock of ours on
// it would wait for the first until the timeout.
class TLocks {
 public:
  explicit TLocks(const TOptions& options) : FOptions(options) {}
  // Throws TError (TLockTimeout) when the folder cannot be locked in time.
  void Take(const std::string& folder) {
    struct stat info {};
    const TFolderKey key = ::stat(folder.c_str(), &info) == 0
                               ? TFolderKey{info.st_dev, info.st_ino, {}}
                               : TFolderKey{0, 0, folder};
    if (FHeld.count(key)) return;
    FHeld[key] = std::make_unique<hosts::TFolderLock>(folder, FOptions.LockTimeout, [&] {
      Report("scrivlock: waiting for another scrivlock working in " + folder + " (at most " +
             Seconds(FOptions.LockTimeout) + " s, see --lock-timeout)");
    });
    if (!FOptions.DryRun) TFileHost::RemoveLeftovers(folder);
  }

 private:
  static std::string Seconds(double seconds) {
    std::ostringstream text;
    text << seconds;
    return text.str();
  }
  // (device, inode), or the name of a folder that cannot be looked at (the
  // lock then says why).
  using TFolderKey = std::tuple<dev_t, ino_t, std::string>;
  const TOptions& FOptions;
  std::map<TFolderKey, std::unique_ptr<hosts::TFolderLock>> FHeld;
};

// One project folder's host and module index for a whole run: the folder is
// listed, and the head of each of its units read, once.
class TProjectRun {
 public:
  TProjectRun(std::string folder, const TOptions& options)
      : FFolder(std::move(folder)), FOptions(options) {
    Open();
  }

  TFileHost& Host() { return *FHost; }
  commands::TModuleIndex& Index() { return FIndex; }
  const commands::TUnitFileList& Units() const { return FUnits; }
  const std::vector<std::string>& Listed() const { return FListed; }

  // After a unit that did not go through: a host that kept some of its work
  // in drafts, or a failure to write, is not the one the next unit should
  // meet; a fresh one sees the files as they are.
  void Recover() {
    // A dry run's drafts are what later units must meet.
    if (FOptions.DryRun && FHost->WriteError().empty()) return;
    if (FHost->PendingChanges().empty() && FHost->WriteError().empty()) return;
    FScope.reset();
    FServices.reset();
    FHost.reset();
    Open();
  }

 private:
  void Open() {
    FHost = std::make_unique<TFileHost>(
        FFolder, FOptions.DryRun ? TFileHost::dsMemory : TFileHost::dsUnnamed);
    FHost->SetProjectOption(hostintf::kOptionDialect, FOptions.Dialect);
    FHost->SetProjectOption(hostintf::kOptionKeepLines, FOptions.KeepLines ? "on" : "off");
    FHost->SetFollowLinks(FOptions.FollowLinks);
    FListed = FHost->UnitFiles();
    FServices =
        std::make_unique<app::TRunServices>(*FHost->ToolServices(), FHost->Folder(), FListed);
    FScope.emplace(FServices.get());
    FUnits.Clear();
    for (const std::string& name : FListed) FUnits.Add(name);
    if (!FIndexed) FIndex = commands::TModuleIndex(FUnits);
    FIndexed = true;  // kept current by the commands and this run
  }

  std::string FFolder;
  const TOptions& FOptions;
  std::unique_ptr<TFileHost> FHost;
  std::unique_ptr<app::TRunServices> FServices;
  std::optional<hostintf::TToolServicesScope> FScope;
  std::vector<std::string> FListed;
  commands::TUnitFileList FUnits;
  commands::TModuleIndex FIndex;
  bool FIndexed = false;
};

// The folder a unit's rewrite writes in: a link's target's, else its own.
std::string WrittenFolderOf(const std::string& unitFile) {
  struct stat info {};
  if (::lstat(unitFile.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
    return FolderOf(TFileHost::TargetOf(unitFile));
  return FolderOf(unitFile);
}

struct TUnitJob {
  std::string File;
  bool Named = true;  // named by the user, not only one of a folder's units
};

// How many unit names the walk saw in `folder`, counted in the run's total.
std::map<std::string, size_t> WalkedCounts;
size_t Listed(const std::string& folder) {
  const auto count = WalkedCounts.find(folder);
  return count == WalkedCounts.end() ? 0 : count->second;
}

int RunUnit(bool uncomment, const TUnitJob& job, TProjectRun& project, TLocks& locks,
            const TOptions& options, TCall& call) {
  const std::string unitFile = ExistingName(job.File, project.Listed(), project.Host().Folder());
  if (call.Deleted.count(unitFile)) {
    // A module of a folder's units goes with its unit, without a word.
    if (!job.Named) return ecDone;
    ReportAbout(unitFile, commands::MsgPassedOverDeleted(unitFile));
    Console->Count("passed over");
    return ecDone;
  }
  // A folder's units include its commenting modules, and units with nothing
  // to do for this command: they are left as they are.
  const std::string owner = project.Index().UnitOf(unitFile);
  if (!job.Named) {
    const size_t modules = project.Index().ModulesOf(ExtractFileName(unitFile)).size();
    if (!owner.empty()) return ecDone;  // goes with its unit
    if (uncomment ? modules > 0 : modules == 0) {
      Console->Count("left as they were");
      return ecDone;
    }
  }
  if (!uncomment && !owner.empty()) {
    ReportAbout(unitFile, commands::MsgPassedOverModule(unitFile, owner));
    Console->Count("passed over");
    return ecDone;
  }
  // The unit's own folder (its target's, for a link) is written in too.
  locks.Take(WrittenFolderOf(unitFile));
  // Under the locks: no other run of ours changes the file meanwhile.
  if (const std::optional<int> refused = CheckUnitFile(uncomment, unitFile)) {
    Console->Count(*refused == ecRefused ? "refused" : "failed");
    return *refused;
  }
  TFileHost& host = project.Host();
  TConsoleSite site(host, unitFile);
  const bool done =
      uncomment ? commands::UnCommentUnit(site, project.Units(), unitFile, &project.Index())
                : commands::ReCommentUnit(site, project.Units(), unitFile, &project.Index());
  if (!done) {
    // A draft the host could not write (say, on a full disk) is an error,
    // not the unit's fault.
    const std::string writeError = host.WriteError();
    project.Recover();
    if (writeError.empty()) {
      Console->Count("refused");
      return ecRefused;
    }
    Report("scrivlock: " + writeError);
    Console->Count("failed");
    return ecError;
  }

  const std::vector<TFileHost::TChange> changes = host.PendingChanges();
  std::string module;
  for (const TFileHost::TChange& change : changes) {
    if (change.Kind == TFileHost::ckDelete) call.Deleted.insert(change.FileName);
    if (change.Kind == (uncomment ? TFileHost::ckCreate : TFileHost::ckDelete))
      module = change.FileName;
  }
  if (options.DryRun) {
    // The host keeps a dry run's drafts, so that later units meet what this
    // one would have written; only this unit's changes are new.
    for (const TFileHost::TChange& change : changes) {
      const std::string line =
          std::string("would ") + ChangeVerb(change.Kind) + " " + change.FileName;
      if (!call.Said.insert(line).second) continue;
      Console->Result(line);
    }
    Console->Count(uncomment ? "would be uncommented" : "would be re-commented");
    return ecDone;
  }
  std::string error;
  if (!host.Commit(&error)) {
    Report("scrivlock: " + error);
    // The index keeps what the files hold: what was not saved is read again.
    for (const TFileHost::TChange& change : changes) {
      if (change.Kind != TFileHost::ckRewrite) project.Index().Forget(change.FileName);
    }
    project.Recover();
    for (const TFileHost::TChange& change : changes) {
      if (change.Kind != TFileHost::ckRewrite) project.Index().Reread(change.FileName);
    }
    Console->Count("failed");
    return ecError;
  }
  const std::string_view unitName = NameOf(unitFile);
  if (uncomment) {
    Console->Result("uncommented " + std::string(unitName) + ": its comments are in " +
                    std::string(NameOf(module)));
    Console->Count("uncommented");
  } else {
    Console->Result("re-commented " + std::string(unitName) + ": deleted its commenting module " +
                    std::string(NameOf(module)));
    Console->Count("re-commented");
  }
  return ecDone;
}

// The units of one project folder, each under the folder's lock.
int RunProject(bool uncomment, const std::string& folder, const std::vector<TUnitJob>& named,
               const std::vector<std::string>& wholeFolders, const TOptions& options, TCall& call) {
  try {
    // Every folder the named units are written in, locked in one order, so
    // that two runs cannot wait on each other; the folders of links among a
    // whole folder's units are locked as they are met.
    std::set<std::string> folders{folder};
    for (const TUnitJob& job : named) folders.insert(WrittenFolderOf(job.File));
    TLocks locks(options);
    for (const std::string& lockFolder : folders) locks.Take(lockFolder);
    TProjectRun project(folder, options);
    std::vector<TUnitJob> jobs = named;
    for (const std::string& whole : wholeFolders) {
      if (whole == folder) {
        for (const std::string& file : project.Listed()) jobs.push_back({file, false});
      } else {
        TFileHost other(whole, TFileHost::dsMemory);
        for (const std::string& file : other.UnitFiles()) jobs.push_back({file, false});
      }
    }
    // What a walk saw of the folders is only a first count.
    call.Total += jobs.size() - named.size();
    for (const std::string& whole : wholeFolders) call.Total -= Listed(whole);
    // A unit both named and in a named folder is done once, as named.
    std::set<std::string> seen;
    int worst = ecDone;
    for (const TUnitJob& job : jobs) {
      if (!seen.insert(job.File).second) continue;
      Console->Progress(call.Done, call.Total, folder);
      try {
        worst = std::max(worst, RunUnit(uncomment, job, project, locks, options, call));
      } catch (const std::exception& e) {
        Report("scrivlock: " + std::string(e.what()));
        Console->Count("failed");
        worst = ecError;
        if (dynamic_cast<const hosts::TLockTimeout*>(&e)) continue;
        project.Recover();
      }
      ++call.Done;
    }
    return worst;
  } catch (const std::exception& e) {
    Report("scrivlock: " + std::string(e.what()));
    Console->Count("failed");
    return ecError;
  }
}

// Where a unit stands, as status and check tell it.
struct TUnitState {
  std::string State;                 // the word of --porcelain and check
  std::vector<std::string> Related;  // its module(s), its unit, or what it is
  std::string Prose;                 // as status tells people
};

// A path as status and check print it: relative to the current folder when it
// lies beneath it, else absolute.
std::string Display(const std::string& path) {
  static const std::string here = TFileHost::ProjectFolderOf(".");
  if (here.size() > 1 && path.size() > here.size() + 1 && path.compare(0, here.size(), here) == 0 &&
      path[here.size()] == '/') {
    return path.substr(here.size() + 1);
  }
  return path;
}

TUnitState StateOf(const std::string& file, const std::set<std::string>& names,
                   const commands::TModuleIndex& index, const std::string& folder) {
  if (const std::string owner = index.UnitOf(file); !owner.empty()) {
    const std::string unit = folder + "/" + owner;
    if (!names.count(owner)) {
      return {"orphan-module", {unit}, "commenting module of " + owner + " (no such unit here)"};
    }
    if (index.ModulesOf(owner).size() == 1) {
      TByteStream text;
      if (commands::ReadModuleText(unit, &text, commands::clWhole) > 0 &&
          !source::HoldsMarker(text.View())) {
        return {"stale-module",
                {unit},
                "commenting module of " + owner +
                    " (stale: the unit holds none of its markers and has all its comments; "
                    "delete it)"};
      }
    }
    return {"module", {unit}, "commenting module of " + owner};
  }
  const std::vector<std::string>& modules = index.ModulesOf(NameOf(file));
  if (modules.empty()) return {"commented", {}, "commented"};
  if (modules.size() == 1) {
    // Its module is a left-over when the unit holds none of its markers.
    TByteStream text;
    if (commands::ReadModuleText(file, &text, commands::clWhole) > 0 &&
        !source::HoldsMarker(text.View())) {
      return {"commented", {}, "commented (" + std::string(NameOf(modules[0])) + " is stale)"};
    }
    return {"uncommented", modules, "uncommented, comments in " + std::string(NameOf(modules[0]))};
  }
  std::string prose = "uncommented, " + std::to_string(modules.size()) + " commenting modules:";
  for (const std::string& module : modules) prose += " " + std::string(NameOf(module));
  return {"several-modules", modules, prose + " (re-comment needs exactly one)"};
}

enum TStatusForm { sfPeople, sfPorcelain, sfCheck };

// Status of the selected units of one folder; the exit status it gives.
int StatusOf(const app::TSelectedFolder& selected, TStatusForm form) {
  // No lock: status writes nothing, and every file it reads is replaced
  // whole, by a rename, or not at all.
  TFileHost host(selected.Path);
  hostintf::TToolServicesScope scope(host.ToolServices());
  const std::vector<std::string> files = host.UnitFiles();
  commands::TUnitFileList units;
  for (const std::string& file : files) units.Add(file);
  const commands::TModuleIndex index(units);
  std::set<std::string> names;
  for (const std::string& file : files) names.emplace(NameOf(file));

  int worst = ecDone;
  std::vector<std::string> chosen;
  std::vector<const TFileHost::TSkipped*> skipped;
  if (selected.All) {
    chosen = files;
    for (const TFileHost::TSkipped& skip : host.SkippedFiles()) skipped.push_back(&skip);
  }
  std::set<std::string> seen(chosen.begin(), chosen.end());
  for (const std::string& file : selected.Files) {
    if (seen.count(file)) continue;
    const auto skip =
        std::find_if(host.SkippedFiles().begin(), host.SkippedFiles().end(),
                     [&](const TFileHost::TSkipped& s) { return s.FileName == file; });
    if (skip != host.SkippedFiles().end()) {
      skipped.push_back(&*skip);
    } else if (!std::binary_search(files.begin(), files.end(), file)) {
      struct stat info {};
      Report(::stat(file.c_str(), &info) != 0
                 ? "scrivlock: cannot read " + file + ": " + std::strerror(errno)
                 : file + ": not a unit (.pas, .pp)");
      worst = ecError;
      continue;
    } else {
      chosen.push_back(file);
    }
    seen.insert(file);
  }

  size_t width = 0;
  for (const std::string& file : chosen) width = std::max(width, NameOf(file).size());
  for (const TFileHost::TSkipped* skip : skipped)
    width = std::max(width, NameOf(skip->FileName).size());
  if (form == sfPeople && !(chosen.empty() && skipped.empty() && !selected.All))
    Console->Result(host.Folder(), false);
  auto tell = [&](const std::string& file, const TUnitState& state) {
    if (form == sfPeople) {
      const std::string name(NameOf(file));
      Console->Result("  " + name + std::string(width + 2 - name.size(), ' ') + state.Prose, false);
    } else if (form == sfPorcelain) {
      std::string line = state.State + "\t" + Display(file);
      for (const std::string& related : state.Related)
        line += "\t" + (state.State == "skipped" ? related : Display(related));
      Console->Result(line, false);
    } else if (state.State != "commented" && state.State != "skipped") {
      Console->Result(Display(file) + ": " + state.State, false);
      worst = std::max<int>(worst, ecRefused);
    }
  };
  for (const std::string& file : chosen) tell(file, StateOf(file, names, index, host.Folder()));
  for (const TFileHost::TSkipped* skip : skipped) {
    tell(skip->FileName, {"skipped", {skip->Kind}, "skipped: " + skip->Kind});
  }
  Console->Flush();
  return worst;
}

int RunStatus(const app::TSelection& selection, TStatusForm form) {
  int worst = ecDone;
  for (const std::string& error : selection.Errors) {
    Report(error);
    worst = ecError;
  }
  for (const app::TSelectedFolder& folder : selection.Folders) {
    try {
      worst = std::max(worst, StatusOf(folder, form));
    } catch (const std::exception& e) {
      Report("scrivlock: " + std::string(e.what()));
      worst = ecError;
    }
  }
  return worst;
}

// The names the user gave: on the command line, then in --files-from lists.
std::optional<std::vector<std::string>> Arguments(std::vector<std::string> names,
                                                  const TOptions& options) {
  for (const std::string& list : options.FilesFrom) {
    std::string text;
    if (list == "-") {
      text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      std::ifstream in(list, std::ios::binary);
      if (!in) {
        Report("scrivlock: cannot read " + list + ": " + std::strerror(errno));
        return std::nullopt;
      }
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (std::string& name : app::SplitNameList(text, options.NulSeparated))
      names.push_back(std::move(name));
  }
  return names;
}

int RunCommands(bool uncomment, const app::TSelection& selection, const TOptions& options) {
  int worst = ecDone;
  for (const std::string& error : selection.Errors) {
    Report(error);
    worst = ecError;
  }
  // Folder by folder: each project folder's units, named or whole folders.
  struct TProject {
    std::vector<TUnitJob> Named;
    std::vector<std::string> Whole;
  };
  std::vector<std::pair<std::string, TProject>> projects;
  std::map<std::string, size_t> where;
  TCall call;
  for (const app::TSelectedFolder& folder : selection.Folders) {
    const std::string project =
        options.Project.empty() ? folder.Path : TFileHost::ProjectFolderOf(options.Project);
    auto [at, added] = where.emplace(project, projects.size());
    if (added) projects.push_back({project, {}});
    TProject& into = projects[at->second].second;
    for (const std::string& file : folder.Files) into.Named.push_back({file, true});
    if (folder.All) into.Whole.push_back(folder.Path);
    WalkedCounts[folder.Path] = folder.Listed;
    call.Total += folder.Files.size() + folder.Listed;
  }
  for (const auto& [folder, project] : projects) {
    worst =
        std::max(worst, RunProject(uncomment, folder, project.Named, project.Whole, options, call));
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "scrivlock takes every comment out of an Object Pascal unit and puts it back later.\n"
      "Uncomment replaces each comment by a marker {#N} and moves the comment texts into a\n"
      "new unit beside it, the commenting module (named like an IDE's next new unit: the\n"
      "first free UnitN.pas). Re-Comment puts every comment back at its marker and deletes\n"
      "the commenting module. The project is the unit's folder; its units are the folder's\n"
      ".pas and .pp files. Files are replaced safely (written aside, flushed, then renamed;\n"
      "a symbolic link stays a link), and one scrivlock at a time writes in a folder.\n"
      "\n"
      "PATHS are units (.pas, .pp), folders (all their units; with -r, also those of the\n"
      "folders beneath, but for hidden folders, links to folders, and Lazarus's build output\n"
      "and backups: lib/ and backup/), or projects: a Lazarus project or package (.lpi,\n"
      ".lpk) names the units it lists, a program (.lpr, .dpr) those of its uses clause.\n"
      "Among a folder's units, uncomment passes over commenting modules and units that have\n"
      "one, and recomment over units that have none. Folders are worked through one by one,\n"
      "each under its lock.",
      "scrivlock"};
  app.footer(
      "Examples:\n"
      "  scrivlock uncomment Greeter.pas   strip Greeter.pas; its comments go to UnitN.pas\n"
      "  scrivlock status                  list the units here and their commenting modules\n"
      "  scrivlock recomment Greeter.pas   restore Greeter.pas and delete its commenting module\n"
      "  scrivlock -n uncomment *.pas      show what would be written, write nothing\n"
      "  scrivlock recomment -r src        restore every unit under src\n"
      "  scrivlock check -r .              exit 1, naming each, if a unit here is uncommented\n"
      "  git ls-files -z '*.pas' | scrivlock check -0 --files-from -\n"
      "\n"
      "Exit status: 0 done; 1 a unit was refused (the message says why; its files are\n"
      "unchanged), or check found a unit that is not commented; 2 an error (a wrong command\n"
      "line, a path that does not exist, or a folder or file that could not be read, locked\n"
      "within --lock-timeout, or written).\n"
      "Every message begins with the file it is about, or with \"scrivlock:\". One about a\n"
      "place in a unit begins as Free Pascal's do, \"Unit1.pas(12,5) Error:\", so that editors\n"
      "can jump to it. On a terminal, a run of more than a second shows its progress, and a\n"
      "summary ends it.\n"
      "With several units, each is done on its own and the worst status is returned.\n"
      "See scrivlock(1) for more, and for the lines of status --porcelain.");
  app.set_version_flag("--version", "scrivlock " SCRIVLOCK_VERSION);
  app.require_subcommand(1, 1);
  app.fallthrough();

  TOptions options;
  app.add_option(
      "-p,--project", options.Project,
      "the project: a folder, or a .dpr or .lpr file in it (default: each unit's folder)");
  app.add_flag("-n,--dry-run", options.DryRun,
               "run the command but write nothing; list the files it would change");
  app.add_option("--dialect", options.Dialect,
                 "how uncomment reads comments: auto (the unit's {$mode}, else the mode of a\n"
                 "Lazarus project (.lpi) beside it, else fpc), fpc (comments nest, as in\n"
                 "Free Pascal's fpc and objfpc modes) or delphi (they do not)")
      ->check(CLI::IsMember({"auto", "fpc", "delphi"}))
      ->capture_default_str();
  app.add_flag("--keep-lines,!--no-keep-lines", options.KeepLines,
               "line comments leave their line breaks, so that each line of the stripped\n"
               "unit is the same line of the original (the default; --no-keep-lines turns\n"
               "it off)");
  app.add_flag("--follow-links", options.FollowLinks,
               "rewrite a unit that is a symbolic link leading out of the project folder\n"
               "(its target); without it such a unit is refused");
  app.add_option("--lock-timeout", options.LockTimeout,
                 "how long to wait for another scrivlock working in the same folder, in "
                 "seconds (default: 10); then give up with status 2")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("-r,--recursive", options.Recursive,
               "a folder means its units and those of the folders beneath it, but for hidden\n"
               "folders, links to folders, lib/ and backup/");
  app.add_option("--files-from", options.FilesFrom,
                 "read more PATHS from FILE, one a line (- reads them from stdin)")
      ->type_name("FILE");
  app.add_flag("-0,--null", options.NulSeparated,
               "the names of --files-from are separated by zero bytes, not line breaks");

  std::vector<std::string> uncommentPaths, recommentPaths, statusPaths, checkPaths;
  bool statusCheck = false;
  CLI::App* uncomment =
      app.add_subcommand("uncomment", "take the comments out of units into commenting modules");
  uncomment->add_option("paths", uncommentPaths, "the units, folders or projects to uncomment");
  CLI::App* recomment =
      app.add_subcommand("recomment", "put the comments back and delete the commenting modules");
  recomment->add_option("paths", recommentPaths, "the units, folders or projects to re-comment");
  CLI::App* status = app.add_subcommand(
      "status", "list units (default: those of the current folder) and their commenting modules");
  status->add_option("paths", statusPaths, "the units, folders or projects to list");
  status->add_flag("--porcelain", options.Porcelain,
                   "one line per unit for programs: STATE, a tab and the unit's path, then\n"
                   "a tab and each related path (see scrivlock(1))");
  status->add_flag("--check", statusCheck, "as the check command");
  CLI::App* check = app.add_subcommand(
      "check",
      "exit 0 when every unit is commented and no commenting module is left, else 1,\n"
      "naming each other unit and module as \"path: state\" (default: the current folder)");
  check->add_option("paths", checkPaths, "the units, folders or projects to check");

  // --help prints and succeeds; a command line the tool cannot take is an
  // error, with the status the help gives for one.
  // "-0" reads as a negative number, which a command's paths would take.
  std::vector<std::string> arguments;
  for (int i = argc - 1; i >= 1; --i)
    arguments.emplace_back(std::string_view(argv[i]) == "-0" ? "--null" : argv[i]);
  try {
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;
  }

  TConsole console;
  Console = &console;
  const bool isStatus = status->parsed() || check->parsed();
  std::vector<std::string> given = uncomment->parsed()   ? uncommentPaths
                                   : recomment->parsed() ? recommentPaths
                                   : status->parsed()    ? statusPaths
                                                         : checkPaths;
  if (isStatus && given.empty() && options.FilesFrom.empty())
    given.push_back(options.Project.empty() ? "." : options.Project);
  const std::optional<std::vector<std::string>> paths = Arguments(given, options);
  if (!paths) return ecError;
  if (!isStatus && paths->empty()) {
    Report("scrivlock: no units given (see --help)");
    return ecError;
  }
  const app::TSelection selection = app::Select(*paths, {options.Recursive});
  int result;
  if (isStatus) {
    const TStatusForm form = check->parsed() || statusCheck ? sfCheck
                             : options.Porcelain            ? sfPorcelain
                                                            : sfPeople;
    result = RunStatus(selection, form);
  } else {
    result = RunCommands(uncomment->parsed(), selection, options);
  }
  console.Summary();
  return result;
}
