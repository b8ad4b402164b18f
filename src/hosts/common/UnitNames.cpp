/*
 * Derives unit identifiers from file names, picks the first free UnitN.pas through the caller's
 * taken test, and asks the OS layer whether a name is held on disk.
 */
#include "hosts/common/UnitNames.h"

#include "base/FileNames.h"
#include "os/FileIdentity.h"

namespace scrivlock::hosts {

std::string UnitIdentOf(std::string_view fileName) {
  std::string_view name = ExtractFileName(fileName);
  // Only the extension of the bare name is cut, so a dot in a folder name is never removed.
  name.remove_suffix(ExtractFileExt(name).size());
  return std::string(name);
}

void NextFreeModuleName(std::string_view folder, const TNameTakenProc& taken,
                        std::string& unitIdent, std::string& fileName) {
  // The loop has no bound and returns only once taken frees both names.
  for (int n = 1;; ++n) {
    const std::string base = std::string(folder) + "Unit" + std::to_string(n);
    std::string candidate = base + ".pas";
    // A unit UnitN.pp would share the new unit's identifier.
    if (!taken(candidate) && !taken(base + ".pp")) {
      unitIdent = "Unit" + std::to_string(n);
      fileName = std::move(candidate);
      return;
    }
  }
}

bool ExistsOnDisk(const std::string& fileName) {
  return os::NameHeld(fileName);
}

}  // namespace scrivlock::hosts
