// Advisory locks (flock) on the folders whose files a process writes, so that
// two writers of ours (the tool, the IDE) never write in one folder at once.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Error.h"

namespace scrivlock::os {

// Gave up waiting for a folder's lock.
class TLockTimeout : public TError {
 public:
  explicit TLockTimeout(const std::string& folder);
  std::string Folder;
};

// The lock on one folder, held for the object's life.
class TFolderLock {
 public:
  // Waits while another process holds the lock, calling `onWait` once when it
  // starts to, and throws TLockTimeout after `timeoutSeconds`. Throws TError
  // when the folder cannot be opened or locked.
  TFolderLock(const std::string& folder, double timeoutSeconds,
              const std::function<void()>& onWait = {});
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

 private:
  int FDescriptor = -1;
};

// The locks on several folders, taken in the order of the folders' (device,
// inode), each folder once however many names lead to it: two runs that
// reach the same folders by other paths (a linked folder) take them in one
// order and cannot wait on each other. Throws as TFolderLock does; the locks
// taken before a failure are let go.
class TFolderLocks {
 public:
  TFolderLocks(const std::vector<std::string>& folders, double timeoutSeconds,
               const std::function<void(const std::string& folder)>& onWait = {});
  ~TFolderLocks();
  TFolderLocks(const TFolderLocks&) = delete;
  TFolderLocks& operator=(const TFolderLocks&) = delete;

  // The folders locked, in the order taken (one name for each).
  const std::vector<std::string>& Folders() const { return FFolders; }

 private:
  std::vector<int> FDescriptors;
  std::vector<std::string> FFolders;
};

}  // namespace scrivlock::os
