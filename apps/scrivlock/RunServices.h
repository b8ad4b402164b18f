// TRunServices: the file host's services as one run of the tool sees them.
// Everything goes to the host but for two answers that the host works out
// anew on every call, at a cost that grows with the folder, and that cannot
// change while the run holds the folder's lock:
//   - the project mode of a folder (read from the Lazarus project in it; the
//     host lists the folder for it), looked up once per folder;
//   - the name of the next new unit: the first UnitN.pas (N = 1, 2, ...) that
//     neither it nor UnitN.pp takes, in any letter case, among the folder's
//     units and the units the run created, nor exists on disk. Names are only
//     ever taken during a run, so the search goes on from the last answer.
//     A new unshown module is created under that name.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/FileNames.h"
#include "hostintf/ToolIntf.h"
#include "hosts/common/NewModule.h"
#include "hosts/common/UnitNames.h"

namespace scrivlock::app {

class TRunServices : public hostintf::TIToolServices {
 public:
  // `host` must outlive this object; `folder` is its project folder and
  // `units` the units it listed there.
  TRunServices(hostintf::TIToolServices& host, const std::string& folder,
               const std::vector<std::string>& units)
      : FHost(host), FFolder(folder + "/") {
    for (const std::string& unit : units) FTaken.insert(UpperCase(unit));
  }

  intptr_t GetParentHandle() override { return FHost.GetParentHandle(); }
  int32_t GetUnitCount() override { return FHost.GetUnitCount(); }
  std::string GetUnitName(int32_t index) override { return FHost.GetUnitName(index); }
  bool EnumProjectUnits(hostintf::TProjectEnumProc proc, void* param) override {
    return FHost.EnumProjectUnits(proc, param);
  }
  std::string GetProjectName() override { return FHost.GetProjectName(); }
  std::string GetCurrentFile() override { return FHost.GetCurrentFile(); }
  hostintf::TIModuleInterface* GetModuleInterface(const std::string& fileName) override {
    return FHost.GetModuleInterface(fileName);
  }
  bool GetNewModuleName(std::string& unitIdent, std::string& fileName) override {
    for (;; ++FNext) {
      const std::string base = FFolder + "Unit" + std::to_string(FNext);
      if (!Taken(base + ".pas") && !Taken(base + ".pp")) {
        unitIdent = "Unit" + std::to_string(FNext);
        fileName = base + ".pas";
        return true;
      }
    }
  }
  hostintf::TIModuleInterface* CreateModuleEx(const std::string& moduleName,
                                              const std::string& formName,
                                              const std::string& ancestorClass,
                                              const std::string& fileSystem,
                                              const TByteStream* source, const TByteStream* form,
                                              hostintf::TCreateModuleFlags createFlags) override {
    std::string name = moduleName;
    std::string ident;
    if (name.empty() && hosts::HasCreateFlag(createFlags, hostintf::cmUnNamed))
      GetNewModuleName(ident, name);
    hostintf::TIModuleInterface* module =
        FHost.CreateModuleEx(name, formName, ancestorClass, fileSystem, source, form, createFlags);
    if (module) FTaken.insert(UpperCase(name));
    return module;
  }
  hostintf::TIMainMenuIntf* GetMainMenu() override { return FHost.GetMainMenu(); }
  bool AddNotifier(hostintf::TIAddInNotifier* notifier) override {
    return FHost.AddNotifier(notifier);
  }
  bool RemoveNotifier(hostintf::TIAddInNotifier* notifier) override {
    return FHost.RemoveNotifier(notifier);
  }
  void RaiseException(const std::string& message) override { FHost.RaiseException(message); }
  bool DeleteModuleFile(const std::string& fileName) override {
    return FHost.DeleteModuleFile(fileName);
  }
  std::string GetProjectOption(const std::string& fileName, const std::string& name) override {
    if (name != hostintf::kOptionProjectMode) return FHost.GetProjectOption(fileName, name);
    const std::string folder(ExtractFilePath(fileName));
    const auto known = FModes.find(folder);
    if (known != FModes.end()) return known->second;
    return FModes[folder] = FHost.GetProjectOption(fileName, name);
  }

 private:
  bool Taken(const std::string& fileName) const {
    return FTaken.count(UpperCase(fileName)) > 0 || hosts::ExistsOnDisk(fileName);
  }

  hostintf::TIToolServices& FHost;
  const std::string FFolder;
  std::set<std::string> FTaken;  // full names in upper case
  int FNext = 1;
  std::map<std::string, std::string> FModes;  // folder -> project mode
};

}  // namespace scrivlock::app
