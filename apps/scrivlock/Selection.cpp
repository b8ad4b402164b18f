/*
 * Turns command-line names into a selection grouped by folder. Folders are taken whole or, when
 * recursive, walked with their subfolders, project files are read for the units they name, and
 * units and any other files are added one by one. TBuilder keeps folders and files in the order
 * first met, adds each full file name once and gathers error lines, so one bad name does not stop
 * the others.
 */
#include "Selection.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/FileNames.h"
#include "hosts/common/ProjectUses.h"
#include "hosts/files/FileHost.h"

namespace scrivlock::app {

namespace {

namespace fs = std::filesystem;
using hosts::TFileHost;

std::string FolderOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  // "a.pas" gives ".", "/a.pas" gives "/", and "/x/a.pas" gives "/x".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
}

bool ReadWhole(const std::string& fileName, std::string& text) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::stringstream content;
  content << in.rdbuf();
  text = content.str();
  return !in.bad();
}

bool HasExtension(const std::string& name, std::string_view extension) {
  return SameText(ExtractFileExt(ExtractFileName(name)), extension);
}

// Builds the selection folder by folder, keeping the order folders and
// files are first named in.
class TBuilder {
 public:
  explicit TBuilder(TSelection& selection) : FSelection(selection) {}

  TSelectedFolder& Folder(const std::string& path) {
    // On a repeated path emplace keeps the first index, so each folder appears once. Since
    // push_back may move Folders, a returned reference must not be kept across another call.
    const auto [at, added] = FIndex.emplace(path, FSelection.Folders.size());
    if (added) FSelection.Folders.push_back({path, false, {}});
    return FSelection.Folders[at->second];
  }
  void AddFile(const std::string& fileName) {
    const std::string full = TFileHost::FullFileName(fileName);
    TSelectedFolder& folder = Folder(FolderOf(full));
    // FFiles spans all folders, so a file named both by an argument and by a project is listed
    // once.
    if (FFiles.insert(full).second) folder.Files.push_back(full);
  }
  void AddFolder(const std::string& path) { Folder(path).All = true; }
  void Error(const std::string& message) { FSelection.Errors.push_back("scrivlock: " + message); }

 private:
  TSelection& FSelection;
  std::map<std::string, size_t> FIndex;
  std::set<std::string> FFiles;
};

bool Skipped(std::string_view name) {
  // A leading full stop skips hidden folders and also the "." and ".." entries, which would
  // otherwise make the walk loop.
  if (name.empty() || name.front() == '.') return true;
  return std::any_of(std::begin(kSkippedFolders), std::end(kSkippedFolders),
                     [&](const char* skipped) { return name == skipped; });
}

// Adds `folder` and, sorted by name, the folders under it that a walk enters.
void Walk(const std::string& folder, TBuilder& builder) {
  builder.AddFolder(folder);
  size_t units = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    builder.Error("cannot read folder " + folder + ": " + std::strerror(errno));
    return;
  }
  std::vector<std::string> subfolders;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (IsUnitFileName(name) && name.front() != '.') ++units;
    if (Skipped(name)) continue;
    bool isFolder = entry->d_type == DT_DIR;
    // Where the file system gives no type, lstat decides. It does not follow links, and DT_LNK is
    // not DT_DIR, so linked folders are never entered.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      isFolder =
          ::lstat((folder + "/" + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    if (isFolder) subfolders.emplace_back(name);
  }
  ::closedir(dir);
  builder.Folder(folder).Listed = units;
  std::sort(subfolders.begin(), subfolders.end());
  for (const std::string& name : subfolders)
    Walk(folder == "/" ? "/" + name : folder + "/" + name, builder);
}

void AddProject(const std::string& projectFile, TBuilder& builder, std::set<std::string>& seen);

// The units a program's uses clause names: by "in '...'", else by a unit file
// of that name in the program's folder.
void AddProgramUnits(const std::string& programFile, const std::string& text, TBuilder& builder) {
  const std::string folder = FolderOf(programFile);
  const hosts::TProjectUses uses = hosts::ReadProjectUses(text);
  if (!uses.Readable) {
    builder.Error("cannot read the uses clause of " + programFile);
    return;
  }
  for (const hosts::TUsesEntry& entry : uses.Entries) {
    if (!entry.InFile.empty()) {
      std::string path = entry.InFile;
      std::replace(path.begin(), path.end(), '\\', '/');
      // In-file paths may use backslashes; relative ones are taken from the program's folder.
      builder.AddFile(path.front() == '/' ? path : folder + "/" + path);
      continue;
    }
    // A unit named without a path is looked for as .pas first, then .pp; when neither is a regular
    // file it is passed over without an error.
    for (const char* extension : {".pas", ".pp"}) {
      std::error_code error;
      const std::string candidate = folder + "/" + entry.Unit + extension;
      if (fs::is_regular_file(candidate, error)) {
        builder.AddFile(candidate);
        break;
      }
    }
  }
}

void AddProject(const std::string& projectFile, TBuilder& builder, std::set<std::string>& seen) {
  // The seen set keeps a project that names itself, or is reached twice, from being read again.
  if (!seen.insert(projectFile).second) return;
  std::string text;
  if (!ReadWhole(projectFile, text)) {
    builder.Error("cannot read " + projectFile + ": " + std::strerror(errno));
    return;
  }
  if (HasExtension(projectFile, ".lpr") || HasExtension(projectFile, ".dpr")) {
    AddProgramUnits(projectFile, text, builder);
    return;
  }
  // Other project files are read as Lazarus XML: unit files are added, and the .lpr or .dpr
  // programs they name are read in turn.
  for (const std::string& file : LazarusProjectFiles(text, FolderOf(projectFile))) {
    if (IsUnitFileName(file)) {
      builder.AddFile(file);
    } else {
      AddProject(file, builder, seen);  // the project's main program
    }
  }
}

std::string DecodeXml(std::string_view value) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      // Only the five named entities are replaced, and the index moves past each match, so
      // "&amp;lt;" becomes "&lt;" and not "<"; numeric references stay as written.
      if (value.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += value[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> SplitNameList(const std::string& text, bool nulSeparated) {
  std::vector<std::string> names;
  const char separator = nulSeparated ? '\0' : '\n';
  size_t start = 0;
  // With <= the text after the last separator is taken too, and empty names are dropped, so
  // "a\r\n\nb" in line mode gives a and b.
  while (start <= text.size()) {
    size_t stop = text.find(separator, start);
    if (stop == std::string::npos) stop = text.size();
    std::string name = text.substr(start, stop - start);
    if (!nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) names.push_back(std::move(name));
    start = stop + 1;
  }
  return names;
}

std::vector<std::string> LazarusProjectFiles(const std::string& text, const std::string& folder) {
  static constexpr std::string_view kElement = "<Filename Value=\"";
  std::vector<std::string> files;
  // Only the exact form <Filename Value="..." is found; an unterminated value ends the scan, and
  // only unit, .lpr and .dpr names are kept.
  for (size_t at = text.find(kElement); at != std::string::npos; at = text.find(kElement, at)) {
    at += kElement.size();
    const size_t stop = text.find('"', at);
    if (stop == std::string::npos) break;
    std::string name = DecodeXml(std::string_view(text).substr(at, stop - at));
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty()) continue;
    if (!IsUnitFileName(name) && !HasExtension(name, ".lpr") && !HasExtension(name, ".dpr"))
      continue;
    files.push_back(name.front() == '/' ? name : folder + "/" + name);
  }
  return files;
}

TSelection Select(const std::vector<std::string>& arguments, const TSelectOptions& options) {
  TSelection selection;
  TBuilder builder(selection);
  std::set<std::string> projects;
  for (const std::string& argument : arguments) {
    const std::string full = TFileHost::FullFileName(argument);
    struct stat info {};
    const bool exists = ::stat(full.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
      std::string folder = full;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      if (options.Recursive) {
        Walk(folder, builder);
      } else {
        builder.AddFolder(folder);
      }
    } else if (IsUnitFileName(full) || !exists) {
      // A unit's troubles, a missing one's too, are the command's to tell.
      builder.AddFile(full);
    } else if (HasExtension(full, ".lpi") || HasExtension(full, ".lpk") ||
               HasExtension(full, ".lpr") || HasExtension(full, ".dpr")) {
      // projects is shared by all arguments, so a project named twice, or reached from another, is
      // read once.
      AddProject(full, builder, projects);
    } else {
      builder.AddFile(full);  // refused by the command, which says why
    }
  }
  return selection;
}

}  // namespace scrivlock::app
