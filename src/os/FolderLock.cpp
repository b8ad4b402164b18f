/*
 * Takes exclusive flock locks on folders. Each folder is opened as a directory and tried without
 * blocking every 20 ms until a deadline. Running out of time throws TLockTimeout, and any other
 * failure throws TError. TFolderLocks opens every folder first, sorts them by device and inode,
 * drops duplicates, and locks them in that order. The locks last until the destructors close the
 * descriptors.
 */
#include "os/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <tuple>

namespace scrivlock::os {

namespace {

std::string SystemError(const std::string& what, const std::string& folder) {
  return what + " " + folder + ": " + std::strerror(errno);
}

int OpenFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw TError(SystemError("cannot open folder", folder));
  return fd;
}

// Locks the open folder `fd`; on failure closes it and throws.
void Lock(int fd, const std::string& folder, double timeoutSeconds,
          const std::function<void()>& onWait) {
  // With a timeout of 0, the first EWOULDBLOCK still calls onWait, then finds the deadline passed
  // and throws.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  bool waiting = false;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      const std::string message = SystemError("cannot lock folder", folder);
      ::close(fd);
      throw TError(message);
    }
    // onWait runs only once per lock, on the first failed try.
    if (!waiting && onWait) onWait();
    waiting = true;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      throw TLockTimeout(folder);
    }
    // At this interval, a 1-second timeout allows about 50 tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

TLockTimeout::TLockTimeout(const std::string& folder)
    : TError("gave up waiting for folder " + folder + ": another process still holds its lock"),
      Folder(folder) {}

TFolderLock::TFolderLock(const std::string& folder, double timeoutSeconds,
                         const std::function<void()>& onWait) {
  const int fd = OpenFolder(folder);
  Lock(fd, folder, timeoutSeconds, onWait);
  // Set only after Lock succeeded; Lock closes the descriptor when it throws, and no destructor
  // runs for a constructor that threw.
  FDescriptor = fd;
}

TFolderLock::~TFolderLock() {
  if (FDescriptor >= 0) ::close(FDescriptor);
}

TFolderLocks::TFolderLocks(const std::vector<std::string>& folders, double timeoutSeconds,
                           const std::function<void(const std::string&)>& onWait) {
  struct TOpen {
    dev_t Device;
    ino_t Inode;
    int Descriptor;
    std::string Folder;
  };
  std::vector<TOpen> open;
  auto closeAll = [&] {
    for (const TOpen& folder : open) ::close(folder.Descriptor);
  };
  try {
    for (const std::string& folder : folders) {
      const int fd = OpenFolder(folder);
      struct stat info {};
      // Device and inode identify the folder whatever name reached it; they are used for sorting
      // and for dropping duplicates.
      if (::fstat(fd, &info) != 0) {
        const std::string message = SystemError("cannot open folder", folder);
        ::close(fd);
        throw TError(message);
      }
      open.push_back({info.st_dev, info.st_ino, fd, folder});
    }
  } catch (...) {
    closeAll();
    throw;
  }
  // The name breaks ties, so the order is fixed, and two callers locking overlapping sets take
  // their shared folders in the same order.
  std::sort(open.begin(), open.end(), [](const TOpen& a, const TOpen& b) {
    return std::tie(a.Device, a.Inode, a.Folder) < std::tie(b.Device, b.Inode, b.Folder);
  });
  for (size_t i = 0; i < open.size(); ++i) {
    // A second descriptor of a folder already locked here would wait on this process's own lock,
    // so each folder is locked only once.
    if (i > 0 && open[i].Device == open[i - 1].Device && open[i].Inode == open[i - 1].Inode) {
      ::close(open[i].Descriptor);  // the same folder by another name
      continue;
    }
    try {
      Lock(open[i].Descriptor, open[i].Folder, timeoutSeconds, [&] {
        if (onWait) onWait(open[i].Folder);
      });
    } catch (...) {
      // Lock closed this one; let go of those taken and close those not yet.
      for (int fd : FDescriptors) ::close(fd);
      // Descriptors after i are still open but not locked, so they are closed here before the
      // exception moves on.
      for (size_t j = i + 1; j < open.size(); ++j) ::close(open[j].Descriptor);
      throw;
    }
    FDescriptors.push_back(open[i].Descriptor);
    // FFolders lists the folders that were locked, in sorted order, one name per folder.
    FFolders.push_back(open[i].Folder);
  }
}

TFolderLocks::~TFolderLocks() {
  for (int fd : FDescriptors) ::close(fd);
}

}  // namespace scrivlock::os
