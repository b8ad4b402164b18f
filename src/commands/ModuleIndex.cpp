/*
 * Keeps two maps in step, unit name to its modules and module to its unit name, filled from the
 * head of each file. Reread reads the head into the reused FHead, forgets the file, and files it
 * again only when OwnerOf returns a name. Note forgets first too, so each file sits under at most
 * one unit, and a unit's list keeps the order its files were noted.
 */
#include "commands/ModuleIndex.h"

#include <algorithm>

#include "base/ByteStream.h"
#include "base/ItemSplit.h"
#include "commands/Commands.h"
#include "source/SourceClass.h"

namespace scrivlock::commands {

namespace {

constexpr std::string_view kCommentingFile = "Commenting File: ";

}  // namespace

TModuleIndex::TModuleIndex(const TUnitFileList& units) {
  for (const std::string& fileName : units.Items()) Reread(fileName);
}

std::string TModuleIndex::OwnerOf(std::string_view head) {
  // The name IsModuleOf would accept, read the way it reads it; it then
  // confirms it, so both always agree.
  head = head.substr(0, static_cast<size_t>(source::TSourceClass::kProbeSize));
  head = head.substr(0, head.find('\0'));
  const size_t start = head.find(kCommentingFile);
  if (start == std::string_view::npos) return {};
  const size_t close = head.find(']');
  // The first ']' anywhere in the head closes the header, so one that comes before the marker
  // means no module.
  if (close == std::string_view::npos || close < start) return {};
  const std::vector<std::string> items = SplitItems(head.substr(start, close - start));
  if (items.size() < 3 || items[2].empty()) return {};
  // The third item, less its first character, is the owner name, and IsModuleOf must then accept
  // it or the file is no module.
  std::string owner = items[2].substr(1);
  TByteStream probe;
  probe.Write(head);
  probe.Seek(0);
  return source::TSourceClass().IsModuleOf(probe, owner) ? owner : std::string();
}

void TModuleIndex::Reread(const std::string& fileName) {
  FHead.Clear();
  ReadModuleHead(fileName, &FHead);
  Forget(fileName);
  if (std::string owner = OwnerOf(FHead.View()); !owner.empty()) Note(fileName, owner);
}

void TModuleIndex::Note(const std::string& fileName, const std::string& unitName) {
  Forget(fileName);
  FOwners[fileName] = unitName;
  FModules[unitName].push_back(fileName);
}

void TModuleIndex::Forget(const std::string& fileName) {
  const auto owner = FOwners.find(fileName);
  if (owner == FOwners.end()) return;
  const auto modules = FModules.find(owner->second);
  if (modules != FModules.end()) {
    std::vector<std::string>& files = modules->second;
    files.erase(std::remove(files.begin(), files.end(), fileName), files.end());
    // An emptied list is removed, so ModulesOf then answers with its shared empty list.
    if (files.empty()) FModules.erase(modules);
  }
  FOwners.erase(owner);
}

const std::vector<std::string>& TModuleIndex::ModulesOf(std::string_view unitName) const {
  static const std::vector<std::string> kNone;
  const auto modules = FModules.find(std::string(unitName));
  return modules == FModules.end() ? kNone : modules->second;
}

std::string TModuleIndex::UnitOf(const std::string& fileName) const {
  const auto owner = FOwners.find(fileName);
  return owner == FOwners.end() ? std::string() : owner->second;
}

}  // namespace scrivlock::commands
