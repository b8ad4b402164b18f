/*
 * The Qt main window of the IDE host: it builds the editor tabs, the find bar, the project manager
 * dock, the menus and the status bar, and it is the TIdeSite that its TIdeServices call back into.
 * Menu actions and dialogs become calls on the services (open, add, remove, save, close), and the
 * services call OpenEditor, CloseEditor, BufferChanged and ProjectChanged back to keep the tabs
 * and the list in step with the model. Unsaved buffers are settled through SettleUnsaved before a
 * project closes or the window goes, and SaveAll saves new files first and the project last.
 * Top-level plug-in tool windows owned by this window are watched through an event filter, so that
 * each is placed once and its status tips reach the status bar. With FInteractive false nothing is
 * asked and errors go to stderr.
 */
#include "hosts/ide/IdeWindow.h"

#include <QAction>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/FileNames.h"
#include "hosts/common/ProjectUses.h"
#include "hosts/ide/FindBar.h"
#include "hosts/ide/IdeEditor.h"

namespace scrivlock::hosts::ide {

namespace {

constexpr const char* kTitle = "Scrivlock IDE";
// Set on a plug-in's tool window once it has been placed.
constexpr const char* kPlacedProperty = "scrivlockIdePlaced";

// The absolute, cleaned, file-system-encoded form of a path. Every name handed to the services
// goes through it, so that the same file reached as a relative path or through ".." still finds
// its buffer.
std::string Native(const QString& path) {
  return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdString();
}

// Decodes a native name back to a QString as it is; unlike Native, it does not clean or
// absolutise.
QString FromNative(const std::string& name) {
  return QFile::decodeName(QByteArray::fromStdString(name));
}

// Only the last component of the name, for tab titles, the project list and messages.
QString NameOf(const std::string& fileName) {
  const std::string_view name = ExtractFileName(fileName);
  return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

// The letter case of the suffix is ignored, so "App.DPR" counts as a project file too.
bool IsProjectFile(const QFileInfo& info) {
  const QString suffix = info.suffix().toLower();
  return suffix == QLatin1String("dpr") || suffix == QLatin1String("lpr");
}

// Only the folder's own .pas files, not those of subfolders, as absolute paths sorted by name
// without regard to case.
QStringList PascalFiles(const QDir& folder) {
  QStringList files;
  for (const QFileInfo& info : folder.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase))
    if (info.suffix().compare(QLatin1String("pas"), Qt::CaseInsensitive) == 0)
      files << info.absoluteFilePath();
  return files;
}

// A new project's file for a folder of units.
std::string ProjectText(const QString& name, const QStringList& units) {
  // For example, name "demo" with units a.pas and b.pas gives "program demo;", a blank line,
  // "uses" followed by "  a in 'a.pas'," and "  b in 'b.pas';", then "begin" and "end.", every
  // line ending in CR LF. With no units there is no uses clause.
  std::string text = "program " + name.toStdString() + ";\r\n";
  if (!units.isEmpty()) {
    text += "\r\nuses";
    for (qsizetype i = 0; i < units.size(); ++i) {
      const QFileInfo info(units[i]);
      text += (i == 0 ? "\r\n  " : ",\r\n  ") + info.completeBaseName().toStdString() + " in '" +
              info.fileName().toStdString() + "'";
    }
    text += ";\r\n";
  }
  return text + "\r\nbegin\r\nend.\r\n";
}

// A floating dock widget is a tool window too, so this window's own docks are excluded; only the
// plug-in's windows are placed and have their tips routed here.
bool IsPlugInToolWindow(QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  return widget && widget->windowType() == Qt::Tool && !qobject_cast<QDockWidget*>(widget);
}

}  // namespace

// The services are made first, in the initializer, with this window as their site; the static_cast
// picks the TIdeSite base.
TIdeWindow::TIdeWindow()
    : FServices(std::make_unique<TIdeServices>(static_cast<TIdeSite&>(*this))) {
  setWindowTitle(QString::fromLatin1(kTitle));
  resize(900, 640);

  auto* centre = new QWidget(this);
  auto* column = new QVBoxLayout(centre);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  FTabs = new QTabWidget(centre);
  FTabs->setTabsClosable(true);
  FTabs->setDocumentMode(true);
  FTabs->setMovable(true);
  column->addWidget(FTabs, 1);
  // The find bar asks for the current editor at each use, so it always works on whichever tab is
  // active.
  FFindBar = new TFindBar([this] { return CurrentEditor(); }, centre);
  column->addWidget(FFindBar);
  setCentralWidget(centre);
  connect(FTabs, &QTabWidget::tabCloseRequested, this, &TIdeWindow::CloseTab);
  // Each tab change refreshes the position, encoding and line-break fields and tells the plug-ins
  // through enCurrentFileChanged.
  connect(FTabs, &QTabWidget::currentChanged, this, [this] {
    UpdateStatus();
    FServices->EventNotify(hostintf::enCurrentFileChanged);
  });
  // An empty message is ignored, so that it does not clear what the status bar already shows.
  connect(FFindBar, &TFindBar::Status, this, [this](const QString& message) {
    if (!message.isEmpty()) statusBar()->showMessage(message);
  });

  FProjectDock = new QDockWidget(tr("Project Manager"), this);
  FProjectDock->setObjectName(QStringLiteral("ProjectManager"));
  FProjectList = new QListWidget(FProjectDock);
  FProjectDock->setWidget(FProjectList);
  addDockWidget(Qt::LeftDockWidgetArea, FProjectDock);
  resizeDocks({FProjectDock}, {180}, Qt::Horizontal);
  // The item's UserRole holds the full file name (set in ProjectChanged); Native turns it back
  // into the services' form for Find. Focus is given only after Open succeeded, since only then
  // does the buffer have an editor.
  connect(FProjectList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const TIdeBufferPtr buffer = FServices->Find(Native(item->data(Qt::UserRole).toString()));
    if (buffer && !FServices->Open(buffer, true))
      ReportError("Cannot open " + buffer->FileName + ".");
    else if (buffer)
      buffer->Editor->setFocus();
  });

  BuildMenus();
  BuildStatusBar();
  statusBar()->showMessage(tr("Open a project with File > Open Project."));
}

// The experts are unloaded before the project is closed. closeEvent normally did both already;
// these calls handle the window being destroyed without a close event.
TIdeWindow::~TIdeWindow() {
  FServices->UnloadExperts();
  FServices->CloseProject();
  // The tabs go after the services: they must not call them on their way.
  FTabs->disconnect(this);
}

// Each action gets a fixed object name, independent of its translated caption. The shortcut is set
// only when one is given.
void TIdeWindow::BuildMenus() {
  auto add = [this](QMenu* menu, const QString& caption, const char* name, QKeySequence keys,
                    auto slot) {
    QAction* action = menu->addAction(caption, this, slot);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) action->setShortcut(keys);
    return action;
  };
  // An action on the current editor; nothing when there is none.
  auto onEditor = [this](void (QsciScintilla::*method)()) {
    return [this, method] {
      if (TIdeEditor* editor = CurrentEditor()) (editor->*method)();
    };
  };

  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->menuAction()->setObjectName(QStringLiteral("FileMenu"));
  add(file, tr("&Open Project..."), "FileOpenProjectItem", QKeySequence::Open,
      &TIdeWindow::OpenProjectDialog);
  add(file, tr("Open &Folder..."), "FileOpenFolderItem", {}, &TIdeWindow::OpenFolderDialog);
  add(file, tr("&New Unit"), "FileNewUnitItem", QKeySequence::New, &TIdeWindow::NewUnit);
  add(file, tr("&Add to Project..."), "FileAddItem", {}, &TIdeWindow::AddToProjectDialog);
  add(file, tr("&Remove from Project"), "FileRemoveItem", {},
      &TIdeWindow::RemoveCurrentFromProject);
  file->addSeparator();
  add(file, tr("&Save"), "FileSaveItem", QKeySequence::Save, &TIdeWindow::SaveCurrent);
  add(file, tr("Save &As..."), "FileSaveAsItem", QKeySequence::SaveAs, &TIdeWindow::SaveCurrentAs);
  add(file, tr("Save A&ll"), "FileSaveAllItem", QKeySequence(tr("Ctrl+Alt+S")),
      [this] { SaveAll(); });
  file->addSeparator();
  add(file, tr("&Close Project"), "FileCloseProjectItem", {}, &TIdeWindow::CloseProjectNow);
  add(file, tr("E&xit"), "FileExitItem", QKeySequence::Quit, &QWidget::close);

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  edit->menuAction()->setObjectName(QStringLiteral("EditMenu"));
  add(edit, tr("&Undo"), "EditUndoItem", QKeySequence::Undo, onEditor(&QsciScintilla::undo));
  add(edit, tr("&Redo"), "EditRedoItem", QKeySequence::Redo, onEditor(&QsciScintilla::redo));
  edit->addSeparator();
  add(edit, tr("Cu&t"), "EditCutItem", QKeySequence::Cut, onEditor(&QsciScintilla::cut));
  add(edit, tr("&Copy"), "EditCopyItem", QKeySequence::Copy, onEditor(&QsciScintilla::copy));
  add(edit, tr("&Paste"), "EditPasteItem", QKeySequence::Paste, onEditor(&QsciScintilla::paste));
  add(edit, tr("Select &All"), "EditSelectAllItem", QKeySequence::SelectAll, [this] {
    if (TIdeEditor* editor = CurrentEditor()) editor->selectAll(true);
  });
  edit->addSeparator();
  add(edit, tr("&Find..."), "EditFindItem", QKeySequence::Find, [this] { FFindBar->Start(false); });
  add(edit, tr("Find &Next"), "EditFindNextItem", QKeySequence::FindNext,
      [this] { FFindBar->FindNext(true); });
  add(edit, tr("Find Pre&vious"), "EditFindPreviousItem", QKeySequence::FindPrevious,
      [this] { FFindBar->FindNext(false); });
  add(edit, tr("R&eplace..."), "EditReplaceItem", QKeySequence::Replace,
      [this] { FFindBar->Start(true); });
  add(edit, tr("&Go to Line..."), "EditGoToLineItem", QKeySequence(tr("Ctrl+G")),
      &TIdeWindow::GoToLineDialog);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->menuAction()->setObjectName(QStringLiteral("ViewMenu"));
  // The dock's own toggle action is used, so the menu's check mark follows the dock whether it is
  // closed from the menu or from its title bar.
  QAction* projectManager = FProjectDock->toggleViewAction();
  projectManager->setText(tr("&Project Manager"));
  projectManager->setObjectName(QStringLiteral("ViewPrjMgrItem"));
  view->addAction(projectManager);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->menuAction()->setObjectName(QStringLiteral("HelpMenu"));
  add(help, tr("&About"), "HelpAboutItem", {}, [this] {
    QMessageBox::about(this, QString::fromLatin1(kTitle),
                       tr("A small Object Pascal editor that hosts the Scrivlock plug-in.\n"
                          "View > Comments... takes the comments out of a unit and puts "
                          "them back."));
  });
}

// Three permanent labels, hidden by UpdateStatus while no editor tab is open.
void TIdeWindow::BuildStatusBar() {
  auto field = [this](const char* name, const QString& tip) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(tip);
    label->setContentsMargins(6, 0, 6, 0);
    statusBar()->addPermanentWidget(label);
    return label;
  };
  FPosition = field("StatusPosition", tr("Line and column of the cursor"));
  FEncoding = field("StatusEncoding",
                    tr("How the file's bytes are shown: UTF-8, or Latin-1 for bytes that are "
                       "not UTF-8. They are saved as they are."));
  FLineBreaks = field("StatusLineBreaks", tr("The line breaks of the file, kept on save"));
  UpdateStatus();
}

// The loader's error text is passed on in the report under the path given.
bool TIdeWindow::LoadPlugin(const QString& path) {
  std::string error;
  if (FServices->LoadExpertLibrary(Native(path), error)) return true;
  ReportError("Cannot load the plug-in " + path.toStdString() + ":\n" + error);
  return false;
}

// A folder opens the first .dpr or .lpr file in it, by name, through a recursive call. Without
// one, a project named after the folder is made in memory, with every character outside A-Z, a-z,
// 0-9 and _ turned into '_' ("my app" gives my_app.dpr), listing the folder's .pas units; nothing
// is written to disk here. A project file is read byte for byte. Unsaved changes are settled only
// after the new project has been read, so a missing or unreadable path leaves the open project as
// it was.
bool TIdeWindow::OpenProjectPath(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) {
    ReportError("There is no " + path.toStdString() + ".");
    return false;
  }
  QString projectFile;
  QStringList units;
  std::string projectText;
  if (info.isDir()) {
    const QDir folder(info.absoluteFilePath());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files, QDir::Name))
      if (IsProjectFile(entry)) return OpenProjectPath(entry.absoluteFilePath());
    units = PascalFiles(folder);
    QString name = folder.dirName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    projectFile = folder.filePath(name + QStringLiteral(".dpr"));
    projectText = ProjectText(name, units);
  } else {
    projectFile = info.absoluteFilePath();
    std::ifstream in(Native(projectFile), std::ios::binary);
    if (!in) {
      ReportError("Cannot read " + projectFile.toStdString() + ".");
      return false;
    }
    projectText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const QDir folder = info.absoluteDir();
    // Only uses entries with an "in" file name a unit. The file is taken relative to the project's
    // folder with backslashes turned into slashes, so "Foo in 'src\Foo.pas'" in /p/x.dpr gives
    // /p/src/Foo.pas.
    for (const TUsesEntry& entry : ReadProjectUses(projectText).Entries) {
      if (entry.InFile.empty()) continue;
      QString unit = FromNative(entry.InFile);
      unit.replace(u'\\', u'/');
      units << QDir::cleanPath(folder.absoluteFilePath(unit));
    }
    // A project whose uses clause names no files falls back to every .pas file beside it.
    if (units.isEmpty()) units = PascalFiles(folder);
  }
  if (!SettleUnsaved(tr("Save the changes before the project is closed?"))) return false;
  std::vector<std::string> unitFiles;
  for (const QString& unit : units) unitFiles.push_back(Native(unit));
  FServices->OpenProject(Native(projectFile), projectText, unitFiles);
  statusBar()->showMessage(tr("Opened %1 with %2 units.").arg(projectFile).arg(units.size()));
  return true;
}

// Cancel keeps the window open with nothing closed. Otherwise the project is closed before the
// experts are unloaded.
void TIdeWindow::closeEvent(QCloseEvent* event) {
  if (!SettleUnsaved(tr("Save the changes before leaving?"))) {
    event->ignore();
    return;
  }
  FServices->CloseProject();
  FServices->UnloadExperts();
  event->accept();
}

// Only children that are windows get the filter; ordinary child widgets are left alone.
bool TIdeWindow::event(QEvent* event) {
  // A window the plug-in makes with this one as its owner is watched for its
  // first showing and its status tips.
  if (event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow())
      child->installEventFilter(this);
  }
  return QMainWindow::event(event);
}

bool TIdeWindow::eventFilter(QObject* watched, QEvent* event) {
  if (IsPlugInToolWindow(watched)) {
    auto* window = static_cast<QWidget*>(watched);
    // The property keeps a window from being moved again each time it is hidden and shown.
    if (event->type() == QEvent::Show && !window->property(kPlacedProperty).toBool()) {
      window->setProperty(kPlacedProperty, true);
      // After the window's own placing, which follows its showing.
      QTimer::singleShot(0, window, [this, window] { PlaceToolWindow(window); });
    } else if (event->type() == QEvent::StatusTip) {
      statusBar()->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
      // The tip is consumed here, so the tool window does not also handle it.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// The window's frame size is used, so the placement includes its title bar and borders.
void TIdeWindow::PlaceToolWindow(QWidget* window) {
  const QSize size = window->frameGeometry().size();
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
  const QRect frame = frameGeometry();
  const QPoint editorTop = FTabs->mapToGlobal(QPoint(0, 0));
  constexpr int kGap = 8;
  // Beside the main window, level with the top of the editor, where the
  // screen has room; else over the project manager; else at the editor's top
  // right corner, over the tab bar as far as it goes.
  const int top = std::clamp(editorTop.y(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - size.height()));
  QPoint at;
  // QRect's right() is inclusive, hence the +1: a window fits when its right edge lands on the
  // screen's last column.
  if (frame.right() + kGap + size.width() <= screen.right() + 1) {
    at = {frame.right() + kGap, top};
  } else if (frame.left() - kGap - size.width() >= screen.left()) {
    at = {frame.left() - kGap - size.width(), top};
  } else if (FProjectDock->isVisible() && !FProjectDock->isFloating() &&
             FProjectDock->width() >= size.width() && FProjectDock->height() >= size.height()) {
    const QRect dock(FProjectDock->mapToGlobal(QPoint(0, 0)), FProjectDock->size());
    // Centred across the dock and aligned with its bottom edge.
    at = {dock.left() + (dock.width() - size.width()) / 2, dock.bottom() + 1 - size.height()};
  } else {
    at = {editorTop.x() + FTabs->width() - size.width(), editorTop.y()};
  }
  window->move(at);
}

intptr_t TIdeWindow::MainWindowHandle() {
  // Qt's winId gives the window a native handle if it has none yet.
  return static_cast<intptr_t>(winId());
}

QMenuBar* TIdeWindow::MenuBar() {
  return menuBar();
}

// A buffer that already has a tab keeps it, and the bytes are then ignored. The connections
// capture the buffer weakly, so that a dropped buffer's late signals do nothing.
void TIdeWindow::OpenEditor(const TIdeBufferPtr& buffer, std::string_view bytes, bool show) {
  if (!buffer->Editor) {
    auto* editor = new TIdeEditor(FTabs);
    editor->Load(bytes);
    editor->SetHighlighting(buffer->Highlighted);
    buffer->Editor = editor;
    const std::weak_ptr<TIdeBuffer> weak = buffer;
    connect(editor, &QsciScintilla::modificationChanged, this, [this, weak] {
      if (const TIdeBufferPtr b = weak.lock()) UpdateTabTitle(b);
    });
    connect(editor, &QsciScintilla::cursorPositionChanged, this, [this, editor] {
      if (editor == CurrentEditor()) UpdateStatus();
    });
    FTabs->addTab(editor, QString());
    // The title is set only after addTab, since UpdateTabTitle looks the tab up by its index.
    UpdateTabTitle(buffer);
  }
  if (show) FTabs->setCurrentWidget(buffer->Editor);
}

void TIdeWindow::CloseEditor(const TIdeBufferPtr& buffer) {
  // The buffer's Editor is cleared before the editor is deleted, so the buffer never points at a
  // deleted editor, and Loaded() no longer counts the tab.
  TIdeEditor* editor = std::exchange(buffer->Editor, nullptr);
  if (!editor) return;
  FTabs->removeTab(FTabs->indexOf(editor));
  delete editor;
}

void TIdeWindow::BufferChanged(const TIdeBufferPtr& buffer) {
  UpdateTabTitle(buffer);
  if (buffer->Editor && buffer->Editor == CurrentEditor()) UpdateStatus();
}

// The list is rebuilt from scratch, the project first. Open tabs get their titles refreshed as
// well, since a unit or the project may have been renamed.
void TIdeWindow::ProjectChanged() {
  FProjectList->clear();
  const TIdeBufferPtr& project = FServices->Project();
  if (!project) {
    setWindowTitle(QString::fromLatin1(kTitle));
    return;
  }
  setWindowTitle(NameOf(project->FileName) + QStringLiteral(" - ") + QString::fromLatin1(kTitle));
  std::vector<TIdeBufferPtr> listed{project};
  listed.insert(listed.end(), FServices->Units().begin(), FServices->Units().end());
  for (const TIdeBufferPtr& buffer : listed) {
    auto* item = new QListWidgetItem(NameOf(buffer->FileName), FProjectList);
    item->setData(Qt::UserRole, FromNative(buffer->FileName));
    item->setToolTip(FromNative(buffer->FileName));
    if (buffer->Editor) UpdateTabTitle(buffer);
  }
}

std::string TIdeWindow::CurrentFile() {
  const TIdeBufferPtr buffer = CurrentBuffer();
  return buffer ? buffer->FileName : std::string();
}

void TIdeWindow::ReportError(const std::string& message) {
  // Every error is counted, including those printed to stderr when nothing is interactive.
  ++FErrorCount;
  if (!FInteractive) {
    std::fprintf(stderr, "scrivlock-ide: %s\n", message.c_str());
    return;
  }
  QMessageBox::critical(this, QString::fromLatin1(kTitle), QString::fromStdString(message));
}

void TIdeWindow::ShowStatus(const std::string& message) {
  statusBar()->showMessage(QString::fromStdString(message));
}

TIdeEditor* TIdeWindow::CurrentEditor() const {
  return qobject_cast<TIdeEditor*>(FTabs->currentWidget());
}

TIdeBufferPtr TIdeWindow::CurrentBuffer() const {
  return FServices->FindByEditor(CurrentEditor());
}

void TIdeWindow::UpdateTabTitle(const TIdeBufferPtr& buffer) {
  const int index = FTabs->indexOf(buffer->Editor);
  if (index < 0) return;
  QString title = NameOf(buffer->FileName);
  if (buffer->Modified()) title += u'*';
  FTabs->setTabText(index, title);
  FTabs->setTabToolTip(index, FromNative(buffer->FileName));
}

void TIdeWindow::UpdateStatus() {
  TIdeEditor* editor = CurrentEditor();
  for (QLabel* label : {FPosition, FEncoding, FLineBreaks}) label->setVisible(editor != nullptr);
  if (!editor) return;
  // Scintilla's positions are zero-based and are shown one-based. SCI_GETCOLUMN expands tabs to
  // the editor's tab width, so the column can exceed the character count.
  const long position = editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
  const long line = editor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, position);
  const long column = editor->SendScintilla(QsciScintilla::SCI_GETCOLUMN, position);
  FPosition->setText(tr("Ln %1, Col %2").arg(line + 1).arg(column + 1));
  FEncoding->setText(QString::fromLatin1(EncodingName(editor->Encoding())));
  FLineBreaks->setText(QString::fromLatin1(LineBreaksName(editor->LineBreaks())));
}

// Names the modified buffers, then explains each commenting module that is waiting for deletion:
// where its comments are on disk now, and what Save All and Discard each do to it. The waiting
// list holds whichever of the unit and the project file is still unsaved.
QString TIdeWindow::UnsavedSummary() const {
  QStringList names;
  for (const TIdeBufferPtr& buffer : FServices->Buffers())
    if (buffer->Modified()) names << NameOf(buffer->FileName);
  QString summary = tr("Not saved: %1.").arg(names.join(QStringLiteral(", ")));
  for (const TIdeServices::TPendingDeletion& pending : FServices->PendingDeletions()) {
    const QString module = NameOf(pending.ModuleFile);
    QStringList waiting;
    if (!pending.UnitSaved) waiting << NameOf(pending.UnitFile);
    if (!pending.ProjectSaved && FServices->Project())
      waiting << NameOf(FServices->Project()->FileName);
    const QString unit = pending.UnitFile.empty() ? tr("its unit") : NameOf(pending.UnitFile);
    summary += QStringLiteral("\n\n");
    if (!pending.UnitSaved) {
      summary += tr("Re-Comment put the comments of %1 back in the editor only: on disk they "
                    "are still in %2. Save All saves %3, then deletes %2. Discard keeps %2 and "
                    "its comments, and leaves %1 on disk without them.")
                     .arg(unit, module, waiting.join(tr(" and ")));
    } else {
      summary += tr("%1 has its comments back on disk. Save All saves %3, which no longer "
                    "names %2, then deletes %2. Discard keeps %2, which %3 on disk still names.")
                     .arg(unit, module, waiting.join(tr(" and ")));
    }
  }
  return summary;
}

// True with nothing saved or asked when no buffer is modified or when not interactive. Discard
// returns true and saves nothing; Save All returns true only when every save succeeds, so a failed
// save keeps the project open.
bool TIdeWindow::SettleUnsaved(const QString& question) {
  bool modified = false;
  for (const TIdeBufferPtr& buffer : FServices->Buffers())
    modified = modified || buffer->Modified();
  if (!modified || !FInteractive) return true;
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(kTitle), question,
                  QMessageBox::SaveAll | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("IdeUnsavedQuestion"));
  box.setInformativeText(UnsavedSummary());
  box.setDefaultButton(QMessageBox::SaveAll);
  const int answer = box.exec();
  if (answer == QMessageBox::Cancel) return false;
  return answer == QMessageBox::Discard || SaveAll();
}

bool TIdeWindow::SaveBuffer(const TIdeBufferPtr& buffer) {
  if (!buffer) return false;
  const bool saved = FServices->Save(buffer);
  // The "Saved" message appears only when no commenting module is waiting for deletion.
  if (saved && FServices->PendingDeletions().empty())
    statusBar()->showMessage(tr("Saved %1.").arg(FromNative(buffer->FileName)));
  return saved;
}

// The project buffer is left out here and saved on its own after the others.
bool TIdeWindow::SaveAll() {
  std::vector<TIdeBufferPtr> modified;
  for (const TIdeBufferPtr& buffer : FServices->Buffers())
    if (buffer->Modified() && !buffer->IsProject) modified.push_back(buffer);
  // New files first, as the scrivlock tool does: a commenting module is on
  // disk before its stripped unit is, and when it cannot be, nothing else is
  // saved. The project last, as an IDE does: it names what the others are.
  std::stable_partition(modified.begin(), modified.end(),
                        [](const TIdeBufferPtr& buffer) { return buffer->New; });
  const TIdeBufferPtr project = FServices->Project();
  bool all = true;
  for (const TIdeBufferPtr& buffer : modified) {
    // A failed save does not stop the saves of existing files; the failure is remembered in all.
    // Because new files come first, all can turn false while new files are still being saved only
    // through a new file's failure, and that returns at once with nothing further saved.
    all = SaveBuffer(buffer) && all;
    if (!all && buffer->New) return false;
  }
  // The project is saved even when a unit's save failed, as long as no new file failed.
  if (project && project->Modified()) all = SaveBuffer(project) && all;
  return all;
}

void TIdeWindow::OpenProjectDialog() {
  const QString file = QFileDialog::getOpenFileName(this, tr("Open Project"), QString(),
                                                    tr("Projects (*.dpr *.lpr);;All files (*)"));
  if (!file.isEmpty()) OpenProjectPath(file);
}

void TIdeWindow::OpenFolderDialog() {
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Open Folder"));
  if (!folder.isEmpty()) OpenProjectPath(folder);
}

void TIdeWindow::NewUnit() {
  if (!FServices->Project()) {
    ReportError("Open a project first.");
    return;
  }
  using namespace hostintf;
  // An unnamed new unit is added to the project, shown in a tab and marked modified until it is
  // saved.
  const TCreateModuleFlags flags = CreateFlag(cmAddToProject) | CreateFlag(cmShowSource) |
                                   CreateFlag(cmUnNamed) | CreateFlag(cmNewUnit) |
                                   CreateFlag(cmMarkModified);
  if (TIModuleInterface* module =
          FServices->CreateModuleEx("", "", "", "", nullptr, nullptr, flags))
    module->Release();
}

void TIdeWindow::AddToProjectDialog() {
  if (!FServices->Project()) {
    ReportError("Open a project first.");
    return;
  }
  const QString file = QFileDialog::getOpenFileName(this, tr("Add to Project"), QString(),
                                                    tr("Pascal units (*.pas);;All files (*)"));
  if (file.isEmpty()) return;
  // A project is known to be open here, so a false answer means that the file is listed already.
  if (!FServices->AddToProject(Native(file))) {
    ReportError(Native(file) + " is in the project already.");
    return;
  }
  // The unit's tab is opened and shown once it is in the project.
  FServices->Open(FServices->Find(Native(file)), true);
}

void TIdeWindow::RemoveCurrentFromProject() {
  const TIdeBufferPtr buffer = CurrentBuffer();
  // RemoveFromProject also answers false for a file that is open but outside the project, and that
  // gets the same report.
  if (!buffer || buffer->IsProject || !FServices->RemoveFromProject(buffer->FileName))
    ReportError("The current tab is no unit of the project.");
}

void TIdeWindow::SaveCurrent() {
  SaveBuffer(CurrentBuffer());
}

void TIdeWindow::SaveCurrentAs() {
  const TIdeBufferPtr buffer = CurrentBuffer();
  if (!buffer) return;
  const QString file = QFileDialog::getSaveFileName(
      this, tr("Save As"), FromNative(buffer->FileName), tr("Pascal units (*.pas);;All files (*)"));
  // A cancelled dialog gives an empty name, and then nothing is renamed.
  if (!file.isEmpty()) FServices->SaveAs(buffer, Native(file));
}

void TIdeWindow::CloseProjectNow() {
  if (SettleUnsaved(tr("Save the changes before the project is closed?")))
    FServices->CloseProject();
}

// Only tabs that hold a buffer's editor are handled. Cancel, or a Save that fails, keeps the tab
// open with its text.
void TIdeWindow::CloseTab(int index) {
  const TIdeBufferPtr buffer =
      FServices->FindByEditor(qobject_cast<TIdeEditor*>(FTabs->widget(index)));
  if (!buffer) return;
  if (buffer->Modified() && FInteractive) {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kTitle),
                    tr("Save the changes to %1?").arg(FromNative(buffer->FileName)),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("IdeUnsavedQuestion"));
    box.setDefaultButton(QMessageBox::Save);
    const int answer = box.exec();
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !SaveBuffer(buffer)))
      return;
  }
  // Closing drops whatever is still unsaved; for a restored unit it brings its commenting module
  // back into the project.
  FServices->CloseModule(buffer);
}

void TIdeWindow::GoToLineDialog() {
  TIdeEditor* editor = CurrentEditor();
  if (!editor) return;
  int line = 0, index = 0;
  // The cursor's line is zero-based. The dialog offers it one-based, ranging from 1 to the line
  // count, and at least 1 for an empty editor.
  editor->getCursorPosition(&line, &index);
  bool ok = false;
  const int target = QInputDialog::getInt(this, tr("Go to Line"), tr("&Line:"), line + 1, 1,
                                          std::max(1, editor->lines()), 1, &ok);
  if (ok) editor->GoToLine(target);
}

}  // namespace scrivlock::hosts::ide
