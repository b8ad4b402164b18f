// What tells one file from another, and a file from itself a moment ago: the
// (device, inode) pair names the file; size and modification time tell, as far
// as the system tells cheaply, whether its bytes changed. Used right before a
// file is replaced or deleted, so that a file swapped, edited or put in place
// by another program meanwhile is never overwritten or removed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace scrivlock::os {

struct TFileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  int64_t Size = -1;
  int64_t ModifiedNs = 0;  // modification time, in nanoseconds
  bool Known() const { return Size >= 0; }

  // The same file (device and inode), whatever its state.
  bool SameFile(const TFileIdentity& other) const {
    return Known() && other.Known() && Device == other.Device && Inode == other.Inode;
  }
  // The same file, and neither written nor truncated since.
  bool SameState(const TFileIdentity& other) const {
    return SameFile(other) && Size == other.Size && ModifiedNs == other.ModifiedNs;
  }
};

// The identity of the open file `fd`; false with errno set when it cannot be had.
bool IdentityOf(int fd, TFileIdentity& identity);
// The identity of what the name itself is, never through a link: a name that
// was swapped for a link has the link's identity. False with errno set (ENOENT
// when nothing has that name).
bool IdentityAt(const std::string& name, TFileIdentity& identity);

// Whether any directory entry holds `name`: a file, a folder, or a link,
// dangling or not. A name held this way is taken, whatever it leads to.
bool NameHeld(const std::string& name);

}  // namespace scrivlock::os
