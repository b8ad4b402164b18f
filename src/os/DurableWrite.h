// The durable write: a new text is written aside under a short temporary name
// in the folder of the file it becomes, flushed, checked to still replace the
// very file that was read, renamed over it, and the folder flushed. So the
// file is whole, old or new, whenever the process stops, and a file another
// program changed, swapped or put there meanwhile is never overwritten.
//
// A new file is created exclusively: linked into place, which fails when any
// entry holds the name, a dangling link included, and never writes through a
// link. A rewritten file keeps its mode bits, and its owner and group where
// the process may give them.
//
// Every function here returns false with `error` naming the file and the
// reason; what it did before the failure is undone where it can be (a
// temporary file goes), and no file it did not make is changed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "os/FileIdentity.h"

namespace scrivlock::os {

// The folder of `fileName` ("." for a bare name).
std::string FolderOf(const std::string& fileName);

// Flushes a folder's entries to disk. False with errno set when it cannot be
// opened or flushed: then a rename into it may not survive a crash, and
// nothing that relies on it may follow.
bool FlushFolder(const std::string& folder);

// A temporary file's name in `folder`: ".scrivlock-<pid>-<serial>.tmp". Short
// whatever the file it stands in for is called, so that a name near the
// system's limit has a temporary name too.
std::string TempNameIn(const std::string& folder, int serial);
// The process number in a temporary name this process or an older one made
// (also the older form ".<file>.scrivlock-<pid>[-<serial>].tmp"); 0 when
// `name` is none.
pid_t TempNameOwner(std::string_view name);

// Gives the open file `fd` the mode bits of `old`, and its owner and group
// where the system lets this process (else the group alone, where it may).
void KeepOwnerAndMode(int fd, const struct stat& old);

// Puts the open, flushed file `fd` in place as the new file `name`: through
// its temporary name `tempName` where it has one (which goes then), else
// through /proc. Fails (EEXIST) when anything holds `name`.
bool LinkNew(int fd, const std::string& tempName, const std::string& name, std::string& error);

// Renames the flushed temporary file `tempName` over `name`, after checking
// that `name` is still the file described by `expected` in the same state
// (identity, size, modification time), then flushes the folder. On a change
// the temporary file stays for the caller to remove, and `name` is untouched.
bool ReplaceChecked(const std::string& tempName, const std::string& name,
                    const TFileIdentity& expected, std::string& error);

// Deletes `name` if it is still the file described by `expected`, in the same
// state, and flushes its folder. A name that is already gone is no failure.
bool RemoveChecked(const std::string& name, const TFileIdentity& expected, std::string& error);

// Writes `bytes` as the new file `name`, durably and exclusively; `written`
// (optional) gets the new file's identity.
bool WriteNewFile(const std::string& name, std::string_view bytes, std::string& error,
                  TFileIdentity* written = nullptr);
// Replaces the file `name` (a link's target, where `name` is a link: the link
// stays) by `bytes`, durably, if it is still the file `expected` describes;
// `written` (optional) gets the new file's identity.
bool ReplaceFile(const std::string& name, std::string_view bytes, const TFileIdentity& expected,
                 std::string& error, TFileIdentity* written = nullptr);

// The sentence for a file that changed on disk since it was read.
std::string MsgChangedOnDisk(const std::string& name);

// For tests of races: `hook` is called right before each rename and delete
// made here, with what is about to happen ("replace", "create", "delete") and
// the name, so that a test can change the file at exactly that moment. Null
// turns it off. Not thread-safe; set it before a command runs.
using TCommitHook = void (*)(const char* step, const std::string& name);
void SetCommitHook(TCommitHook hook);

}  // namespace scrivlock::os
