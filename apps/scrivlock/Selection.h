// What the tool's arguments name, folder by folder: unit files, folders (all
// their units), trees (-r), lists of names (--files-from) and Lazarus and
// Delphi projects (.lpi, .lpk, .lpr, .dpr), which name their units.
#pragma once

#include <string>
#include <vector>

namespace scrivlock::app {

// One folder of the selection: all of its units, or those named, in the order
// first named, each once.
struct TSelectedFolder {
  std::string Path;  // absolute, normalised
  bool All = false;
  std::vector<std::string> Files;  // full names
  size_t Listed = 0;               // unit names a walk saw in it, for a first count
};

struct TSelection {
  std::vector<TSelectedFolder> Folders;  // in the order first named
  // A message for each argument that names nothing that exists or can be read,
  // starting with "scrivlock:".
  std::vector<std::string> Errors;
};

// Build output and backups, as Lazarus lays them out, which a walk of a tree
// does not enter (nor hidden folders, nor links to folders). Lazarus names
// them in lower case; "Lib" is a folder of sources.
inline constexpr const char* kSkippedFolders[] = {"lib", "backup"};

struct TSelectOptions {
  bool Recursive = false;
};

// The folders and units `arguments` name. A unit file's name is taken as it
// stands (a missing one is for the command to report); anything else must
// exist. A project file names the units it lists (.lpi, .lpk) or its uses
// clause names with "in '...'" and those of its folder (.lpr, .dpr).
TSelection Select(const std::vector<std::string>& arguments, const TSelectOptions& options);

// The names `text` lists, one a line (LF or CR LF), or separated by zero bytes
// when `nulSeparated`; empty names are passed over.
std::vector<std::string> SplitNameList(const std::string& text, bool nulSeparated);

// The unit files a Lazarus project or package (`text` of an .lpi or .lpk in
// `folder`) lists: each <Filename Value="..."/> that is a unit or a program.
std::vector<std::string> LazarusProjectFiles(const std::string& text, const std::string& folder);

}  // namespace scrivlock::app
