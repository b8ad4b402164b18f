// TModuleIndex: which entries of a unit list are commenting modules, and of
// which unit. It reads the head of each entry once (ReadModuleHead), so a
// command on many units of a large folder costs one pass over the folder, not
// one per unit. The commands keep it current as they create and delete
// modules; whoever else changes the files must tell it (Note, Forget).
//
// A file is the module of the unit whose name its header records, as
// TSourceClass::IsModuleOf decides it; names match exactly, as there.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ByteStream.h"
#include "commands/UnitFileList.h"

namespace scrivlock::commands {

class TModuleIndex {
 public:
  // Reads the head of every entry of `units` through the global ToolServices.
  // An entry whose text cannot be read is no module.
  explicit TModuleIndex(const TUnitFileList& units);
  TModuleIndex() = default;

  // The unit name (name and extension) whose module `head` is, by its header,
  // confirmed by IsModuleOf; empty when it is no commenting module.
  static std::string OwnerOf(std::string_view head);

  // Reads `fileName`'s head again and files it as what it is now.
  void Reread(const std::string& fileName);
  // Files `fileName` as a module of the unit named `unitName`.
  void Note(const std::string& fileName, const std::string& unitName);
  // `fileName` is gone, or no module any more.
  void Forget(const std::string& fileName);

  // The modules of the unit named `unitName` (no folder), oldest first.
  const std::vector<std::string>& ModulesOf(std::string_view unitName) const;
  // The unit name `fileName` is the module of; empty when it is none.
  std::string UnitOf(const std::string& fileName) const;

 private:
  std::unordered_map<std::string, std::vector<std::string>> FModules;  // unit name -> modules
  std::unordered_map<std::string, std::string> FOwners;                // module -> unit name
  TByteStream FHead;  // the head being read, kept for the next
};

}  // namespace scrivlock::commands
