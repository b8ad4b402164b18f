/*
 * Writes a file's new bytes to a fresh temporary file in the destination folder and flushes it,
 * then either links it in under a name nothing holds or renames it over a file that is checked to
 * be unchanged, and flushes the folder afterwards. StillSame does that check with a statx of its
 * own right before each rename and delete. The commit hook runs just before the check, so a test
 * can change the file in that window. Temporary names carry the process number and a serial, and
 * TempNameOwner reads the process number back out of them.
 */
#include "os/DurableWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace scrivlock::os {

namespace {

// Null unless SetCommitHook installed one; shared by every call in the process.
TCommitHook gCommitHook = nullptr;

void BeforeStep(const char* step, const std::string& name) {
  if (gCommitHook) gCommitHook(step, name);
}

// The last look at `name` before it is replaced or deleted: whether it is
// still the file `expected` describes, in the same state. A statx of its own,
// never through a link, so that a test can act right before it (RaceShim).
bool StillSame(const std::string& name, const TFileIdentity& expected, bool& missing) {
  struct statx info {};
  missing = false;
  // AT_SYMLINK_NOFOLLOW makes a name swapped for a link report the link's own inode, which then
  // differs from `expected`.
  if (::statx(AT_FDCWD, name.c_str(), AT_SYMLINK_NOFOLLOW,
              STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME, &info) != 0) {
    // Only ENOENT counts as missing; RemoveChecked treats that as already deleted, while any other
    // error is a change.
    missing = errno == ENOENT;
    return false;
  }
  TFileIdentity now;
  // Built from major and minor numbers so it compares equal to the st_dev that FileIdentity.cpp
  // stores.
  now.Device = makedev(info.stx_dev_major, info.stx_dev_minor);
  now.Inode = info.stx_ino;
  now.Size = static_cast<int64_t>(info.stx_size);
  // Same formula as FileIdentity's Fill, so the two compare: 10 s and 5 ns give 10000000005.
  now.ModifiedNs = int64_t{info.stx_mtime.tv_sec} * 1000000000 + info.stx_mtime.tv_nsec;
  return now.SameState(expected);
}

bool Fail(const std::string& what, const std::string& name, std::string& error) {
  error = what + " " + name + ": " + std::strerror(errno);
  return false;
}

bool WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero-byte write with bytes still left would loop forever; setting ENOSPC ends it and
      // gives Fail's message a reason.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    // Partial writes continue from where they stopped: with 10 bytes and a write of 4, the next
    // call writes the remaining 6.
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// A flushed temporary file in `folder` holding `bytes`; -1 with `error` set.
int WriteAside(const std::string& folder, std::string_view bytes, std::string& tempName,
               std::string& error) {
  // Static and increasing, so together with the process number each call gets a name no earlier
  // call in this process used.
  static int serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = TempNameIn(folder, ++serial);
    const int fd =
        ::open(tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;  // a name some other run left
    if (fd < 0) {
      Fail("cannot create", tempName, error);
      tempName.clear();
      return -1;
    }
    // The data reaches the disk before the file is renamed or linked, so the final name never
    // shows a partly written file.
    if (!WriteAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
      Fail("cannot write", tempName, error);
      ::close(fd);
      ::unlink(tempName.c_str());
      tempName.clear();
      return -1;
    }
    return fd;
  }
  // After 100 names that were all taken, errno is set so the message reads as "exists".
  errno = EEXIST;
  Fail("cannot create a temporary file in", folder, error);
  tempName.clear();
  return -1;
}

}  // namespace

// "a.pas" gives ".", "/a.pas" gives "/", and "src/a.pas" gives "src".
std::string FolderOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : fileName.substr(0, slash);
}

bool FlushFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool flushed = ::fsync(dir) == 0;
  // errno is saved because close may overwrite the fsync error that the caller's Fail reports.
  const int saved = errno;
  ::close(dir);
  errno = saved;
  return flushed;
}

std::string TempNameIn(const std::string& folder, int serial) {
  // For process 4321 and serial 7 this gives "dir/.scrivlock-4321-7.tmp".
  return folder + "/.scrivlock-" + std::to_string(::getpid()) + "-" + std::to_string(serial) +
         ".tmp";
}

pid_t TempNameOwner(std::string_view name) {
  static constexpr std::string_view kMark = ".scrivlock-", kEnd = ".tmp";
  if (name.size() < kMark.size() + kEnd.size() || name.front() != '.' ||
      name.substr(name.size() - kEnd.size()) != kEnd) {
    return 0;
  }
  // rfind also parses the older form: ".a.pas.scrivlock-12-3.tmp" leaves rest "12-3", giving 12;
  // ".a.scrivlock-12.tmp" leaves "12", and the serial defaults to "0".
  const size_t mark = name.rfind(kMark);
  if (mark == std::string_view::npos) return 0;
  std::string_view rest = name.substr(mark + kMark.size());
  rest.remove_suffix(kEnd.size());
  const std::string_view pid = rest.substr(0, rest.find('-'));
  const std::string_view serial =
      pid.size() < rest.size() ? rest.substr(pid.size() + 1) : std::string_view("0");
  auto allDigits = [](std::string_view digits) {
    // At most 9 digits keeps the value below 10^9, so stol and the cast to pid_t cannot overflow.
    return !digits.empty() && digits.size() <= 9 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!allDigits(pid) || !allDigits(serial)) return 0;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

// The 07777 mask keeps the permission, set-id and sticky bits and drops the file-type bits; fchmod
// runs after fchown, so set-id bits cleared by the change of owner are set again.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  // Owner and group first: a change of owner clears the set-id bits. The
  // system lets only some processes give a file away; where it does not, the
  // group alone may still be kept.
  // A file kept with another owner or group is no failure of the write.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
  }
  ::fchmod(fd, old.st_mode & 07777);
}

bool LinkNew(int fd, const std::string& tempName, const std::string& name, std::string& error) {
  BeforeStep("create", name);
  // link() makes a new entry or fails: it never follows a link at `name`.
  const bool linked = tempName.empty()
                          ? ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(),
                                     AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                          : ::link(tempName.c_str(), name.c_str()) == 0;
  // Fails with EEXIST when any entry, a dangling link included, holds `name`.
  if (!linked) return Fail("cannot create", name, error);
  // The temporary name goes only after the link succeeded; the data stays under `name`.
  if (!tempName.empty()) ::unlink(tempName.c_str());
  if (!FlushFolder(FolderOf(name))) return Fail("cannot flush the folder of", name, error);
  return true;
}

std::string MsgChangedOnDisk(const std::string& name) {
  return name +
         " changed on disk while this command ran (another program wrote, replaced or "
         "moved it): nothing of it was written; run the command again";
}

bool ReplaceChecked(const std::string& tempName, const std::string& name,
                    const TFileIdentity& expected, std::string& error) {
  BeforeStep("replace", name);
  bool missing;
  if (!StillSame(name, expected, missing)) {
    error = MsgChangedOnDisk(name);
    return false;
  }
  // rename replaces the entry in one step, so a reader sees either the old file or the new one.
  if (::rename(tempName.c_str(), name.c_str()) != 0) return Fail("cannot replace", name, error);
  if (!FlushFolder(FolderOf(name))) return Fail("cannot flush the folder of", name, error);
  return true;
}

bool RemoveChecked(const std::string& name, const TFileIdentity& expected, std::string& error) {
  BeforeStep("delete", name);
  bool missing;
  if (!StillSame(name, expected, missing)) {
    // A file already gone is what deleting it was for, so this is no failure.
    if (missing) return true;
    error = MsgChangedOnDisk(name);
    return false;
  }
  // A delete by another program between the check and the unlink still counts as deleted.
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) return Fail("cannot delete", name, error);
  if (!FlushFolder(FolderOf(name))) return Fail("cannot flush the folder of", name, error);
  return true;
}

bool WriteNewFile(const std::string& name, std::string_view bytes, std::string& error,
                  TFileIdentity* written) {
  std::string temp;
  const int fd = WriteAside(FolderOf(name), bytes, temp, error);
  if (fd < 0) return false;
  const bool placed = LinkNew(fd, temp, name, error);
  // The identity is read from the open descriptor, so it is the file just linked even if the name
  // changes afterwards.
  if (placed && written) IdentityOf(fd, *written);
  // On success LinkNew has already removed the temporary name; on failure it is still there and
  // goes here.
  if (!placed) ::unlink(temp.c_str());
  ::close(fd);
  return placed;
}

bool ReplaceFile(const std::string& name, std::string_view bytes, const TFileIdentity& expected,
                 std::string& error, TFileIdentity* written) {
  // Resolved once: the link's target is replaced and the link stays.
  std::string target = name;
  // When realpath fails, `name` is used as given and the stat below reports the failure.
  if (char* real = ::realpath(name.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat old {};
  // stat follows links, so the owner and mode that are kept come from the target.
  if (::stat(target.c_str(), &old) != 0) return Fail("cannot replace", name, error);
  std::string temp;
  const int fd = WriteAside(FolderOf(target), bytes, temp, error);
  if (fd < 0) return false;
  KeepOwnerAndMode(fd, old);
  // A second fsync also writes the owner and mode changes to disk; `|| Fail` turns its failure
  // into false with `error` set.
  bool placed = ::fsync(fd) == 0 || Fail("cannot flush", temp, error);
  placed = placed && ReplaceChecked(temp, target, expected, error);
  if (placed && written) IdentityOf(fd, *written);
  if (!placed) ::unlink(temp.c_str());
  ::close(fd);
  return placed;
}

void SetCommitHook(TCommitHook hook) {
  gCommitHook = hook;
}

}  // namespace scrivlock::os
