// TRunServices: the file host's services as one run of the tool sees them.
// Everything goes to the host, but for the project mode of a folder (read
// from the Lazarus project in it), which is looked up once per folder and run:
// the host lists the folder for it on every call, and in a folder of many
// units that listing cost more than the command itself. The run holds the
// folder's lock, so no run of ours changes the project meanwhile.
#pragma once

#include <map>
#include <string>

#include "base/FileNames.h"
#include "hostintf/ToolIntf.h"

namespace scrivlock::app {

class TRunServices : public hostintf::TIToolServices {
 public:
  // `host` must outlive this object.
  explicit TRunServices(hostintf::TIToolServices& host) : FHost(host) {}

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
    return FHost.GetNewModuleName(unitIdent, fileName);
  }
  hostintf::TIModuleInterface* CreateModuleEx(const std::string& moduleName,
                                              const std::string& formName,
                                              const std::string& ancestorClass,
                                              const std::string& fileSystem,
                                              const TByteStream* source, const TByteStream* form,
                                              hostintf::TCreateModuleFlags createFlags) override {
    return FHost.CreateModuleEx(moduleName, formName, ancestorClass, fileSystem, source, form,
                                createFlags);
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
  hostintf::TIToolServices& FHost;
  std::map<std::string, std::string> FModes;  // folder -> project mode
};

}  // namespace scrivlock::app
