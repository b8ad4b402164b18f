/*
 * Serves the plug-in interface inside the IDE over buffers: the project file, its units (FUnits)
 * and other open files (FOthers), each read from disk only when asked and moved into an editor tab
 * when opened. The module, editor, reader and writer objects handed to plug-ins each hold a shared
 * pointer to a buffer and test its Gone flag, so they fail quietly once the buffer leaves. A
 * writer's result reaches the buffer through Rewrite. Save writes under folder locks, checking the
 * file's identity against what was read. DeleteModuleFile deletes at once or queues the deletion
 * until the rewritten unit and the project are saved; Save settles the queue through
 * SettleDeletions, and CloseModule puts the module back in the project when its unit is closed
 * unsaved.
 */
#include "hosts/ide/IdeServices.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "base/ByteStream.h"
#include "base/FileNames.h"
#include "hosts/common/LazarusProject.h"
#include "hosts/common/NewModule.h"
#include "hosts/common/NotifierList.h"
#include "hosts/common/ProjectUses.h"
#include "hosts/common/UnitNames.h"
#include "hosts/common/WriterCursor.h"
#include "hosts/ide/IdeEditor.h"
#include "os/DurableWrite.h"
#include "os/FileIdentity.h"
#include "os/FolderLock.h"

namespace scrivlock::hosts::ide {

using namespace hostintf;

namespace {

// Reads a file's bytes, and the identity of the file they came from.
bool ReadFile(const std::string& fileName, std::string& bytes, os::TFileIdentity& identity) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The identity comes from the open descriptor, so it describes the file these bytes are read
  // from, even if the name is replaced meanwhile; when it cannot be had, the loop is skipped and
  // the call fails.
  bool read = os::IdentityOf(fd, identity);
  bytes.clear();
  char chunk[65536];
  // Reads until end of file (success) or an error (failure); an interrupted read is retried.
  while (read) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      read = n == 0;
      break;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return read;
}

// The identity of the file a name leads to now (through a link, as a save
// replaces a link's target); unknown when there is none.
os::TFileIdentity IdentityNow(const std::string& fileName) {
  os::TFileIdentity identity;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; a failed open leaves the
  // identity unknown.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    os::IdentityOf(fd, identity);
    ::close(fd);
  }
  return identity;
}

// The folders a save of `fileName` writes in: its own and, for a link, its
// target's.
std::vector<std::string> FoldersOf(const std::string& fileName) {
  std::vector<std::string> folders{os::FolderOf(fileName)};
  // realpath resolves links; when it fails (no such file), only the name's own folder is locked.
  if (char* real = ::realpath(fileName.c_str(), nullptr)) {
    folders.push_back(os::FolderOf(real));
    std::free(real);
  }
  return folders;
}

std::string NameOf(const std::string& fileName) {
  return std::string(ExtractFileName(fileName));
}

// Reads what the buffer holds when asked, so it follows the buffer's text.
class TReader : public TIEditReader {
 public:
  explicit TReader(TIdeBufferPtr buffer) : FBuffer(std::move(buffer)) {}
  int32_t GetText(int32_t position, char* buffer, int32_t count) override {
    if (FBuffer->Gone) return 0;
    const std::string_view text = FBuffer->Bytes();
    // A position at or past the end, or a gone buffer, reads nothing. Example: text of 10 bytes,
    // position 8, count 5 gives n = 2.
    if (position < 0 || count <= 0 || static_cast<size_t>(position) >= text.size()) return 0;
    const size_t n =
        std::min(static_cast<size_t>(count), text.size() - static_cast<size_t>(position));
    std::copy_n(text.data() + position, n, buffer);
    return static_cast<int32_t>(n);
  }
  int64_t TextLength() override {
    // -1 tells a gone buffer apart from an empty text of length 0.
    return FBuffer->Gone ? -1 : static_cast<int64_t>(FBuffer->Bytes().size());
  }

 private:
  TIdeBufferPtr FBuffer;
};

// Works on the text the buffer held at its creation; the result becomes the
// buffer's text when the writer is released (see EditIntf.h).
class TWriter : public TIEditWriter {
 public:
  TWriter(TIdeServices& services, TIdeBufferPtr buffer)
      : FServices(services),
        FBuffer(std::move(buffer)),
        FText(std::string(FBuffer->Bytes())),
        FCursor(FText.Original().size(), FText) {
    // Blocks a second writer on the same buffer until this one is released (see CreateWriter).
    FBuffer->Writing = true;
  }
  bool Insert(const char* text) override { return Usable() && FCursor.Insert(text); }
  bool CopyTo(int32_t position) override { return Usable() && FCursor.CopyTo(position); }
  bool DeleteTo(int32_t position) override { return Usable() && FCursor.DeleteTo(position); }
  int32_t CurrentPos() override { return FCursor.CurrentPos(); }

 protected:
  void Destroy() override {
    FBuffer->Writing = false;
    // Only a usable buffer, a finished cursor and a text that differs from the copy lead to a
    // Rewrite; a writer that changed nothing leaves the buffer and its modified state alone.
    if (Usable() && FCursor.Finish() && FText.Result() != FText.Original())
      FServices.Rewrite(FBuffer, FText.Result());
    // Last, since the members above are used until here.
    delete this;
  }

 private:
  // Unlike the editor's Usable, this never loads: the buffer was loaded when the writer was made.
  bool Usable() const { return !FBuffer->Gone && FBuffer->Loaded(); }

  TIdeServices& FServices;
  TIdeBufferPtr FBuffer;
  TStringWriterSink FText;
  TWriterCursor FCursor;
};

class TEditor : public TIEditorInterface {
 public:
  TEditor(TIdeServices& services, TIdeBufferPtr buffer)
      : FServices(services), FBuffer(std::move(buffer)) {}
  TIEditReader* CreateReader() override { return Usable() ? new TReader(FBuffer) : nullptr; }
  TIEditWriter* CreateWriter() override {
    return Usable() && !FBuffer->Writing ? new TWriter(FServices, FBuffer) : nullptr;
  }
  std::string FileName() override { return FBuffer->FileName; }
  bool BufferModified() override { return !FBuffer->Gone && FBuffer->Modified(); }
  TSyntaxHighlighter SetSyntaxHighlighter(TSyntaxHighlighter highlighter) override {
    // Only on or off is kept, so any highlighted state is reported back as shPascal.
    const TSyntaxHighlighter former = FBuffer->Highlighted ? shPascal : shNone;
    FBuffer->Highlighted = highlighter != shNone;
    // A buffer without a tab only keeps the flag.
    if (FBuffer->Editor) FBuffer->Editor->SetHighlighting(FBuffer->Highlighted);
    return former;
  }

 private:
  // Loads the buffer on demand, so an editor over a file that cannot be read yields no reader or
  // writer.
  bool Usable() const { return !FBuffer->Gone && (FBuffer->Loaded() || FServices.Load(FBuffer)); }
  TIdeServices& FServices;
  TIdeBufferPtr FBuffer;
};

class TModule : public TIModuleInterface {
 public:
  TModule(TIdeServices& services, TIdeBufferPtr buffer)
      : FServices(services), FBuffer(std::move(buffer)) {}
  TIEditorInterface* GetEditorInterface() override {
    // Null when the file cannot be read; each call makes a new editor object.
    return !FBuffer->Gone && FServices.Load(FBuffer) ? new TEditor(FServices, FBuffer) : nullptr;
  }
  bool Close() override { return FServices.CloseModule(FBuffer); }
  // forceSave is ignored: the buffer is written each time.
  bool Save(bool /*forceSave*/) override { return !FBuffer->Gone && FServices.Save(FBuffer); }
  bool IsProjectModule() override { return FBuffer->IsProject; }
  bool AddNotifier(TIModuleNotifier* notifier) override {
    return !FBuffer->Gone && AddNotifierTo(FBuffer->Notifiers, notifier);
  }
  bool RemoveNotifier(TIModuleNotifier* notifier) override {
    // Works on a gone buffer too, so a plug-in can still unregister.
    return RemoveNotifierFrom(FBuffer->Notifiers, notifier);
  }

 private:
  TIdeServices& FServices;
  TIdeBufferPtr FBuffer;
};

// A menu item over a QAction of the menu bar (null: the bar itself). An item
// the plug-in inserted owns its action: the action leaves the menu when the
// plug-in releases the item.
class TMenuItem : public TIMenuItemIntf {
 public:
  // FBar and FAction are QPointers, so they read as null once Qt deletes the bar or the action; a
  // null action stands for the bar itself.
  TMenuItem(QMenuBar* bar, QAction* action, bool owning)
      : FBar(bar), FAction(action), FOwning(owning) {}
  ~TMenuItem() override {
    // A deleted owned action reads as null here, and deleting null does nothing.
    if (FOwning) delete FAction.data();
  }

  int32_t GetItemCount() override { return static_cast<int32_t>(Children().size()); }
  TIMenuItemIntf* GetItem(int32_t index) override {
    const QList<QAction*> children = Children();
    if (index < 0 || index >= children.size()) return nullptr;
    // Children are not owning: releasing them leaves the actions in the menu.
    return new TMenuItem(FBar, children[index], false);
  }
  std::string GetName() override { return FAction ? FAction->objectName().toStdString() : ""; }
  std::string GetCaption() override { return FAction ? FAction->text().toStdString() : ""; }
  TIMenuFlags GetFlags() override {
    // The bar itself counts as enabled and visible.
    if (!FAction) return MenuFlag(mfEnabled) | MenuFlag(mfVisible);
    TIMenuFlags flags = 0;
    if (FAction->isEnabled()) flags |= MenuFlag(mfEnabled);
    if (FAction->isVisible()) flags |= MenuFlag(mfVisible);
    if (FAction->isChecked()) flags |= MenuFlag(mfChecked);
    return flags;
  }
  int32_t GetIndex() override {
    QWidget* parent = ParentWidget();
    // indexOf gives -1 when the action is no longer in its parent.
    return parent ? static_cast<int32_t>(parent->actions().indexOf(FAction.data())) : -1;
  }
  TIMenuItemIntf* GetParent() override {
    QWidget* parent = ParentWidget();
    if (!parent) return nullptr;
    if (parent == FBar) return new TMenuItem(FBar, nullptr, false);
    // FindParent only returns a submenu, so the cast holds.
    return new TMenuItem(FBar, static_cast<QMenu*>(parent)->menuAction(), false);
  }
  TIMenuItemIntf* InsertItem(int32_t index, const std::string& caption, const std::string& name,
                             const std::string& hint, int32_t /*shortCut*/, int32_t /*context*/,
                             int32_t /*groupIndex*/, TIMenuFlags flags,
                             TIMenuClickEvent eventHandler) override {
    // Items go under an action's submenu, or straight into the bar for the root item; an item
    // without a submenu takes none.
    QWidget* menu = FAction ? FAction->menu() : static_cast<QWidget*>(FBar.data());
    if (!menu) return nullptr;
    const QList<QAction*> siblings = menu->actions();
    // An index out of range (such as -1 or the count) gives a null `before`, which appends the
    // action.
    QAction* before = index >= 0 && index < siblings.size() ? siblings[index] : nullptr;
    auto* action = new QAction(QString::fromStdString(caption), menu);
    action->setObjectName(QString::fromStdString(name));
    action->setStatusTip(QString::fromStdString(hint));
    // Of the flags, only enabled and visible are applied.
    action->setEnabled(flags & MenuFlag(mfEnabled));
    action->setVisible(flags & MenuFlag(mfVisible));
    menu->insertAction(before, action);
    QMenuBar* bar = FBar;
    // The action is the connection's context, so the connection ends with the action; the handler
    // gets a non-owning item, so releasing it keeps the action.
    QObject::connect(action, &QAction::triggered, action, [bar, action, eventHandler] {
      if (!eventHandler) return;
      auto* sender = new TMenuItem(bar, action, false);
      eventHandler(sender);
      sender->Release();
    });
    // The returned item owns the action: releasing it removes the action from the menu.
    return new TMenuItem(FBar, action, true);
  }

  // The action of that name anywhere under `menu`.
  static QAction* Find(QWidget* menu, const QString& name) {
    // Depth first: a match inside a submenu wins over later siblings of that submenu.
    for (QAction* action : menu->actions()) {
      if (action->objectName() == name) return action;
      if (action->menu())
        if (QAction* found = Find(action->menu(), name)) return found;
    }
    return nullptr;
  }

 private:
  QList<QAction*> Children() const {
    if (!FAction) return FBar ? FBar->actions() : QList<QAction*>{};
    return FAction->menu() ? FAction->menu()->actions() : QList<QAction*>{};
  }
  QWidget* ParentWidget() const {
    if (!FAction || !FBar) return nullptr;
    // The top level is checked first; otherwise every submenu is searched.
    if (FBar->actions().contains(FAction.data())) return FBar;
    return FindParent(FBar, FAction.data());
  }
  static QWidget* FindParent(QWidget* menu, QAction* target) {
    for (QAction* action : menu->actions()) {
      if (!action->menu()) continue;
      if (action->menu()->actions().contains(target)) return action->menu();
      if (QWidget* found = FindParent(action->menu(), target)) return found;
    }
    return nullptr;
  }

  QPointer<QMenuBar> FBar;
  QPointer<QAction> FAction;
  bool FOwning;
};

class TMainMenu : public TIMainMenuIntf {
 public:
  explicit TMainMenu(QMenuBar* bar) : FBar(bar) {}
  TIMenuItemIntf* GetMenuItems() override {
    // The root item stands for the menu bar.
    return FBar ? new TMenuItem(FBar, nullptr, false) : nullptr;
  }
  TIMenuItemIntf* FindMenuItem(const std::string& name) override {
    if (!FBar) return nullptr;
    QAction* action = TMenuItem::Find(FBar, QString::fromStdString(name));
    return action ? new TMenuItem(FBar, action, false) : nullptr;
  }

 private:
  QPointer<QMenuBar> FBar;
};

}  // namespace

std::string_view TIdeBuffer::Bytes() const {
  // Once a tab is open the editor holds the text; before that, the copy Load read; an unloaded
  // buffer reads as empty.
  if (Editor) return Editor->Bytes();
  return Disk ? std::string_view(*Disk) : std::string_view();
}

bool TIdeBuffer::Modified() const {
  return MarkedModified || (Editor && Editor->isModified());
}

TIdeServices::TIdeServices(TIdeSite& site)
    : FSite(site), FExperts(*this, [this](const TEscape& escape) { ReportEscape(escape); }) {}

TIdeServices::~TIdeServices() {
  // Plug-ins go first, while the services they may call still exist.
  UnloadExperts();
}

TIdeBufferPtr TIdeServices::Find(const std::string& fileName) const {
  // Looks up the project, then units, then other files, comparing with SameText.
  if (FProject && SameText(FProject->FileName, fileName)) return FProject;
  for (const auto* list : {&FUnits, &FOthers})
    for (const TIdeBufferPtr& buffer : *list)
      if (SameText(buffer->FileName, fileName)) return buffer;
  return nullptr;
}

TIdeBufferPtr TIdeServices::FindByEditor(const TIdeEditor* editor) const {
  if (!editor) return nullptr;
  for (const TIdeBufferPtr& buffer : Buffers())
    if (buffer->Editor == editor) return buffer;
  return nullptr;
}

// Project first, then units, then other files.
std::vector<TIdeBufferPtr> TIdeServices::Buffers() const {
  std::vector<TIdeBufferPtr> buffers;
  buffers.reserve(FUnits.size() + FOthers.size() + 1);
  if (FProject) buffers.push_back(FProject);
  buffers.insert(buffers.end(), FUnits.begin(), FUnits.end());
  buffers.insert(buffers.end(), FOthers.begin(), FOthers.end());
  return buffers;
}

TIdeBufferPtr TIdeServices::AddBuffer(const std::string& fileName, bool isProject) {
  // Only makes the buffer; each caller puts it in FUnits or FOthers itself.
  auto buffer = std::make_shared<TIdeBuffer>();
  buffer->FileName = fileName;
  buffer->IsProject = isProject;
  return buffer;
}

bool TIdeServices::Load(const TIdeBufferPtr& buffer) {
  if (!buffer || buffer->Gone) return false;
  if (buffer->Loaded()) return true;
  std::string bytes;
  // The identity recorded here is the one Save later expects the file to still have.
  if (!ReadFile(buffer->FileName, bytes, buffer->OnDisk)) return false;
  buffer->Disk = std::move(bytes);
  return true;
}

bool TIdeServices::Open(const TIdeBufferPtr& buffer, bool show) {
  if (!buffer || buffer->Gone) return false;
  if (!buffer->Editor) {
    if (!Load(buffer)) return false;
    // The disk copy moves into the editor and is dropped, so from here on Bytes reads the editor.
    const std::string bytes = std::move(*buffer->Disk);
    buffer->Disk.reset();
    FSite.OpenEditor(buffer, bytes, show);
    // Succeeds only if the site attached an editor to the buffer.
    return buffer->Editor != nullptr;
  }
  // An open buffer passes no text: the call only shows its tab.
  if (show) FSite.OpenEditor(buffer, {}, true);
  return true;
}

void TIdeServices::Rewrite(const TIdeBufferPtr& buffer, std::string_view bytes) {
  // A text changed out of the user's sight gets a tab, so that it is seen
  // and saved.
  if (!buffer->Editor && !Open(buffer, false)) return;
  // Taken before the Replace: the text before the rewrite, which SettleDeletions compares a later
  // save against.
  FLastRewrittenFrom = std::hash<std::string_view>()(buffer->Bytes());
  buffer->Editor->Replace(bytes);
  FLastRewritten = buffer;
  FSite.BufferChanged(buffer);
}

bool TIdeServices::CloseModule(const TIdeBufferPtr& buffer) {
  if (!buffer || buffer->Gone) return false;
  // The result tells whether the buffer was loaded before closing; the disk copy is dropped, so a
  // later Load reads the file again.
  const bool loaded = buffer->Loaded();
  if (buffer->Editor) FSite.CloseEditor(buffer);
  buffer->Disk.reset();
  buffer->MarkedModified = false;
  // A restored unit that goes unsaved leaves its comments in its commenting
  // module only: the module comes back into the project.
  std::vector<std::string> back;
  // Only entries still waiting for this unit's save are taken back; those whose unit was saved
  // stay queued for the project.
  std::erase_if(FPendingDeletions, [&](const TPendingDeletion& pending) {
    if (pending.UnitSaved || pending.Unit.lock() != buffer) return false;
    back.push_back(pending.ModuleFile);
    return true;
  });
  for (const std::string& module : back) {
    AddToProject(module);
    FSite.ShowStatus(NameOf(module) + " keeps the comments of " + NameOf(buffer->FileName) +
                     " and is back in the project.");
  }
  return loaded;
}

void TIdeServices::OpenProject(const std::string& projectFile, const std::string& projectText,
                               const std::vector<std::string>& units) {
  // The previous project goes first, with its notifications, before the new one opens.
  CloseProject();
  FileNotify(fnProjectOpening, projectFile);
  FProject = AddBuffer(projectFile, true);
  FSite.OpenEditor(FProject, projectText, false);
  // A project made for a folder exists only here until it is saved.
  FProject->MarkedModified = !ExistsOnDisk(projectFile);
  FProject->New = FProject->MarkedModified;
  if (!FProject->New) FProject->OnDisk = IdentityNow(projectFile);
  for (const std::string& unit : units)
    if (!Find(unit)) FUnits.push_back(AddBuffer(unit, false));
  FSite.ProjectChanged();
  FileNotify(fnProjectOpened, projectFile);
}

void TIdeServices::CloseProject() {
  if (!FProject) return;
  const TIdeBufferPtr project = FProject;
  FileNotify(fnProjectClosing, project->FileName);
  // Copied because notifiers may change FUnits during the fan-out.
  const std::vector<TIdeBufferPtr> units = FUnits;
  for (const TIdeBufferPtr& unit : units) ModuleNotify(unit, ncModuleDeleted);
  ModuleNotify(project, ncModuleDeleted);
  // What waits for a save that will not come keeps its file.
  FPendingDeletions.clear();
  for (const TIdeBufferPtr& unit : units) {
    if (unit->Editor) FSite.CloseEditor(unit);
    // Marks the buffer so interfaces a plug-in still holds fail from now on.
    unit->Gone = true;
  }
  if (project->Editor) FSite.CloseEditor(project);
  project->Gone = true;
  FUnits.clear();
  FProject.reset();
  FSite.ProjectChanged();
}

bool TIdeServices::AddToProject(const std::string& fileName) {
  // Refuses the project file itself and a file already among the units.
  if (!FProject || Find(fileName) == FProject) return false;
  for (const TIdeBufferPtr& unit : FUnits)
    if (SameText(unit->FileName, fileName)) return false;
  TIdeBufferPtr buffer = Find(fileName);
  if (buffer) {
    // A file open outside the project moves into the units with its buffer and tab.
    std::erase(FOthers, buffer);
  } else {
    buffer = AddBuffer(fileName, false);
  }
  // Back in the project, it is no longer to be deleted.
  std::erase_if(FPendingDeletions, [&](const TPendingDeletion& pending) {
    return SameText(pending.ModuleFile, fileName);
  });
  FUnits.push_back(buffer);
  // The uses clause is edited after the buffer joins the units.
  EditUses(fileName, true);
  FSite.ProjectChanged();
  FileNotify(fnAddedToProject, fileName);
  return true;
}

bool TIdeServices::RemoveFromProject(const std::string& fileName) {
  const auto it = std::find_if(FUnits.begin(), FUnits.end(), [&](const TIdeBufferPtr& unit) {
    return SameText(unit->FileName, fileName);
  });
  if (it == FUnits.end()) return false;
  const TIdeBufferPtr unit = *it;
  FUnits.erase(it);
  // The uses entry goes before the notifications, then the buffer is marked gone so held
  // interfaces stop working.
  EditUses(unit->FileName, false);
  FSite.ProjectChanged();
  FileNotify(fnRemovedFromProject, unit->FileName);
  ModuleNotify(unit, ncModuleDeleted);
  if (unit->Editor) FSite.CloseEditor(unit);
  unit->Gone = true;
  return true;
}

bool TIdeServices::EditUses(const std::string& unitFile, bool add) {
  if (!FProject || !Load(FProject)) return false;
  const std::string folder(ExtractFilePath(FProject->FileName));
  // A unit whose name begins with the project's folder is entered by its path relative to that
  // folder; any other name stays whole.
  const std::string path = unitFile.starts_with(folder) ? unitFile.substr(folder.size()) : unitFile;
  std::string text(FProject->Bytes());
  const std::string ident = UnitIdentOf(unitFile);
  // False when the uses clause is left as it was (the entry to add or remove was not changed).
  if (!(add ? AddUsesEntry(text, ident, path) : RemoveUsesEntry(text, ident))) return false;
  // The project text changes through its editor, opened without showing it if needed.
  if (!FProject->Editor && !Open(FProject, false)) return false;
  FProject->Editor->Replace(text);
  FSite.BufferChanged(FProject);
  return true;
}

bool TIdeServices::Save(const TIdeBufferPtr& buffer) {
  if (!buffer || buffer->Gone || !Load(buffer)) return false;
  const std::string_view bytes = buffer->Bytes();
  // Under the lock the scrivlock tool takes: neither writes while the other does.
  std::string error;
  try {
    // Locks the file's folder and, for a link, its target's, for kLockSeconds; a lock that cannot
    // be had throws and is reported below.
    const os::TFolderLocks locks(FoldersOf(buffer->FileName), kLockSeconds);
    os::TFileIdentity written;
    bool saved;
    // A new buffer, or one never read whose name has nothing on disk, is created: WriteNewFile
    // does not write over a file of that name.
    if (buffer->New || (!buffer->OnDisk.Known() && !ExistsOnDisk(buffer->FileName))) {
      // Never over a file another program made meanwhile, nor through a link.
      saved = os::WriteNewFile(buffer->FileName, bytes, error, &written);
      if (!saved && ExistsOnDisk(buffer->FileName)) {
        error = buffer->FileName +
                " exists on disk already: another program made it since this one was created "
                "here. It was left as it is; save this one under another name (File > Save As).";
      }
    } else {
      const os::TFileIdentity expected =
          buffer->OnDisk.Known() ? buffer->OnDisk : IdentityNow(buffer->FileName);
      saved = os::ReplaceFile(buffer->FileName, bytes, expected, error, &written);
      // The message is made specific only when the file on disk no longer matches what was
      // expected; other failures keep ReplaceFile's error.
      if (!saved && !IdentityNow(buffer->FileName).SameState(expected)) {
        error = buffer->FileName +
                " changed on disk since it was opened here (another program wrote it). It was "
                "not overwritten: close its tab and open it again to see the file as it is, or "
                "save this text under another name (File > Save As).";
      }
    }
    if (!saved) {
      FSite.ReportError(error);
      return false;
    }
    // The file just written becomes the one later saves are checked against.
    buffer->OnDisk = written;
    buffer->New = false;
  } catch (const std::exception& e) {
    FSite.ReportError("Cannot write " + buffer->FileName + ": " + e.what());
    return false;
  }
  if (buffer->Editor) buffer->Editor->setModified(false);
  buffer->MarkedModified = false;
  FSite.BufferChanged(buffer);
  ModuleNotify(buffer, ncAfterSave);
  // Runs after the notification, with the buffer already marked saved, so queued deletions can see
  // it saved.
  SettleDeletions(buffer);
  return true;
}

void TIdeServices::SettleDeletions(const TIdeBufferPtr& saved) {
  std::vector<std::string> back;
  // Each entry is deleted only once both its unit and the project are saved; UnitSaved and
  // ProjectSaved collect those saves over several calls.
  for (auto it = FPendingDeletions.begin(); it != FPendingDeletions.end();) {
    if (it->Unit.lock() == saved) {
      // Saved as it was before Re-Comment (the restoration undone): the
      // comments are still only in the module.
      if (std::hash<std::string_view>()(saved->Bytes()) == it->FormerText) {
        back.push_back(it->ModuleFile);
        it = FPendingDeletions.erase(it);
        continue;
      }
      it->UnitSaved = true;
    }
    // A project save counts for every queued entry.
    if (saved == FProject) it->ProjectSaved = true;
    if (!it->UnitSaved || !it->ProjectSaved) {
      ++it;
      continue;
    }
    std::string error;
    bool removed;
    try {
      const os::TFolderLocks locks(FoldersOf(it->ModuleFile), kLockSeconds);
      // RemoveChecked deletes only the file with the identity recorded at queueing.
      removed = os::RemoveChecked(it->ModuleFile, it->ModuleIdentity, error);
    } catch (const std::exception& e) {
      removed = false;
      error = e.what();
    }
    if (!removed) {
      // Another program's file of that name, or the module edited since: kept.
      FSite.ReportError("Not deleted: " + error);
    } else {
      FSite.ShowStatus("Deleted " + NameOf(it->ModuleFile) + ": its comments are back in " +
                       NameOf(it->UnitFile) + ".");
    }
    // The entry goes whether or not the file was deleted, so a failure is reported only once.
    it = FPendingDeletions.erase(it);
  }
  // Re-added after the loop, since AddToProject also edits FPendingDeletions.
  for (const std::string& module : back) {
    AddToProject(module);
    FSite.ShowStatus(NameOf(module) + " keeps the comments of " + NameOf(saved->FileName) +
                     " and is back in the project.");
  }
}

bool TIdeServices::SaveAs(const TIdeBufferPtr& buffer, const std::string& newName) {
  if (!buffer || buffer->Gone) return false;
  const TIdeBufferPtr other = Find(newName);
  // Refuses a name held by another buffer; the buffer's own name passes.
  if (other && other != buffer) {
    FSite.ReportError(newName + " is open already.");
    return false;
  }
  const std::string oldName = std::exchange(buffer->FileName, newName);
  // Another file: replaced as it is now (the dialog asked), or created.
  const os::TFileIdentity oldIdentity = std::exchange(buffer->OnDisk, {});
  const bool wasNew = std::exchange(buffer->New, false);
  if (!Save(buffer)) {
    // A failed save restores name, identity and New, so the buffer stays as it was.
    buffer->FileName = oldName;
    buffer->OnDisk = oldIdentity;
    buffer->New = wasNew;
    return false;
  }
  FSite.ProjectChanged();
  ModuleNotify(buffer, ncModuleRenamed);
  if (FProject && buffer != FProject) ModuleNotify(FProject, ncModuleRenamed);
  return true;
}

bool TIdeServices::LoadExpertLibrary(const std::string& path, std::string& error) {
  return FExperts.Load(path, error);
}

void TIdeServices::UnloadExperts() {
  FExperts.Unload();
}

intptr_t TIdeServices::GetParentHandle() {
  return FSite.MainWindowHandle();
}

int32_t TIdeServices::GetUnitCount() {
  // The project counts as unit 0; no project gives 0. Example: 3 units give 4, and index 2 names
  // FUnits[1].
  return FProject ? static_cast<int32_t>(FUnits.size()) + 1 : 0;
}

std::string TIdeServices::GetUnitName(int32_t index) {
  if (!FProject || index < 0 || index > static_cast<int32_t>(FUnits.size())) return {};
  return index == 0 ? FProject->FileName : FUnits[static_cast<size_t>(index - 1)]->FileName;
}

bool TIdeServices::EnumProjectUnits(TProjectEnumProc proc, void* param) {
  // Copied so a callback may change the units; stops at the first false, and the project file is
  // not listed.
  const std::vector<TIdeBufferPtr> units = FUnits;
  for (const TIdeBufferPtr& unit : units)
    if (!proc(param, unit->FileName, UnitIdentOf(unit->FileName), "")) return false;
  return true;
}

std::string TIdeServices::GetProjectName() {
  return FProject ? FProject->FileName : std::string();
}

std::string TIdeServices::GetProjectOption(const std::string& fileName, const std::string& name) {
  // Dialect and keep-lines have fixed answers; other names than these three give an empty string.
  if (name == hostintf::kOptionDialect) return "auto";
  if (name == hostintf::kOptionKeepLines) return "on";
  if (name == hostintf::kOptionProjectMode) {
    return FolderSyntaxMode(std::string(ExtractFilePath(fileName)));
  }
  return {};
}

std::string TIdeServices::GetCurrentFile() {
  return FSite.CurrentFile();
}

TIModuleInterface* TIdeServices::GetModuleInterface(const std::string& fileName) {
  const TIdeBufferPtr buffer = Find(fileName);
  if (!buffer || !Load(buffer)) return nullptr;
  return new TModule(*this, buffer);
}

// The first UnitN name held neither by a buffer nor on disk, in the project's folder.
bool TIdeServices::GetNewModuleName(std::string& unitIdent, std::string& fileName) {
  if (!FProject) return false;
  NextFreeModuleName(
      ExtractFilePath(FProject->FileName),
      [&](const std::string& name) { return Find(name) || ExistsOnDisk(name); }, unitIdent,
      fileName);
  return true;
}

TIModuleInterface* TIdeServices::CreateModuleEx(
    const std::string& moduleName, const std::string& /*formName*/,
    const std::string& /*ancestorClass*/, const std::string& /*fileSystem*/,
    const TByteStream* source, const TByteStream* /*form*/, TCreateModuleFlags createFlags) {
  std::string ident, fileName = moduleName;
  // An empty name is allowed only with cmUnNamed, and then only with a project to name it from.
  if (moduleName.empty() &&
      (!HasCreateFlag(createFlags, cmUnNamed) || !GetNewModuleName(ident, fileName))) {
    return nullptr;
  }
  // A name held on disk, by a file or a link, is not a new module's.
  if (Find(fileName) || ExistsOnDisk(fileName)) return nullptr;
  // Without a project, cmAddToProject is ignored and the module goes among other files.
  const bool addToProject = HasCreateFlag(createFlags, cmAddToProject) && FProject;

  TIdeBufferPtr buffer = AddBuffer(fileName, false);
  // New, so its first save never writes over a file of that name made meanwhile.
  buffer->New = true;
  (addToProject ? FUnits : FOthers).push_back(buffer);
  FSite.OpenEditor(buffer, NewModuleText(source, createFlags, fileName),
                   HasCreateFlag(createFlags, cmShowSource));
  // Set after OpenEditor.
  buffer->MarkedModified = HasCreateFlag(createFlags, cmMarkModified);
  FSite.BufferChanged(buffer);
  if (addToProject) {
    EditUses(fileName, true);
    FSite.ProjectChanged();
    FileNotify(fnAddedToProject, fileName);
  }
  return new TModule(*this, buffer);
}

TIMainMenuIntf* TIdeServices::GetMainMenu() {
  QMenuBar* bar = FSite.MenuBar();
  return bar ? new TMainMenu(bar) : nullptr;
}

bool TIdeServices::AddNotifier(TIAddInNotifier* notifier) {
  return AddNotifierTo(FAddIns, notifier);
}

bool TIdeServices::RemoveNotifier(TIAddInNotifier* notifier) {
  return RemoveNotifierFrom(FAddIns, notifier);
}

void TIdeServices::RaiseException(const std::string& message) {
  FSite.ReportError(message);
}

bool TIdeServices::DeleteModuleFile(const std::string& fileName) {
  // The module's file as it is now, when it is the one read or saved here, or
  // none was: only that file is deleted, now or later.
  os::TFileIdentity identity = IdentityNow(fileName);
  if (const TIdeBufferPtr module = Find(fileName); module && !module->IsProject) {
    if (module->OnDisk.Known() && !module->OnDisk.SameState(identity)) {
      FSite.ReportError("Not deleted: " + os::MsgChangedOnDisk(fileName));
      // An unknown identity means nothing is deleted, now or later (see below).
      identity = {};
    }
    // A module outside the project is closed and dropped from the other files instead.
    if (!RemoveFromProject(module->FileName)) {
      if (module->Editor) FSite.CloseEditor(module);
      module->Gone = true;
      std::erase(FOthers, module);
    }
  }
  if (!ExistsOnDisk(fileName)) return true;
  TIdeBufferPtr unit = FLastRewritten.lock();
  // Only a last rewritten unit still open and unsaved holds the deletion back.
  if (unit && (unit->Gone || !unit->Modified())) unit.reset();
  const bool projectWaits = FProject && FProject->Modified();
  if (!identity.Known()) return false;
  // With no unsaved unit or project, the file is deleted now, under the folder locks.
  if (!unit && !projectWaits) {
    std::string error;
    try {
      const os::TFolderLocks locks(FoldersOf(fileName), kLockSeconds);
      if (os::RemoveChecked(fileName, identity, error)) return true;
    } catch (const std::exception& e) {
      error = e.what();
    }
    FSite.ReportError("Not deleted: " + error);
    return false;
  }
  // Each save already done or not needed starts true. Example: an unsaved unit and a saved project
  // queue with UnitSaved false and ProjectSaved true.
  FPendingDeletions.push_back({fileName, identity, unit, unit ? unit->FileName : std::string(),
                               unit ? FLastRewrittenFrom : 0, !unit, !projectWaits});
  std::string waits = unit ? NameOf(unit->FileName) : std::string();
  if (projectWaits) waits += (unit ? " and " : "") + NameOf(FProject->FileName);
  // Example: a unit Unit1.pas and an unsaved project Project1.dpr give "... is deleted once
  // Unit1.pas and Project1.dpr are saved."
  FSite.ShowStatus(NameOf(fileName) + " is deleted once " + waits +
                   (unit && projectWaits ? " are saved." : " is saved."));
  return true;
}

void TIdeServices::FileNotify(TFileNotification code, const std::string& fileName) {
  NotifyFile(FAddIns, code, fileName, [this](const TEscape& escape) { ReportEscape(escape); });
}

void TIdeServices::EventNotify(TEventNotification code) {
  NotifyEvent(FAddIns, code, [this](const TEscape& escape) { ReportEscape(escape); });
}

void TIdeServices::ModuleNotify(const TIdeBufferPtr& buffer, TNotifyCode code) {
  // The buffer is held for the fan-out: a notifier may drop it from the project.
  const TIdeBufferPtr held = buffer;
  // Notifiers of this buffer only; escapes are reported, not thrown.
  NotifyModule(held->Notifiers, code, [this](const TEscape& escape) { ReportEscape(escape); });
}

void TIdeServices::ReportEscape(const TEscape& escape) {
  FSite.ReportError(escape.Sentence());
}

}  // namespace scrivlock::hosts::ide
