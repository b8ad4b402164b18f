#include "os/FileIdentity.h"

#include <sys/stat.h>

#include <cerrno>

namespace scrivlock::os {

namespace {

void Fill(const struct stat& info, TFileIdentity& identity) {
  identity.Device = info.st_dev;
  identity.Inode = info.st_ino;
  identity.Size = static_cast<int64_t>(info.st_size);
  identity.ModifiedNs = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}

}  // namespace

bool IdentityOf(int fd, TFileIdentity& identity) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  Fill(info, identity);
  return true;
}

bool IdentityAt(const std::string& name, TFileIdentity& identity) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return false;
  Fill(info, identity);
  return true;
}

bool NameHeld(const std::string& name) {
  struct stat info {};
  // Anything but "no such entry" holds the name: a name the system cannot
  // look at (EACCES, ELOOP) is not free to take either.
  return ::lstat(name.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace scrivlock::os
