// Loaded (LD_PRELOAD) into the scrivlock tool by its race tests, to let another
// program act at exactly the worst moment: right before the tool's last look
// at a file it is about to replace or delete (its statx), or right before it
// links a new file to a name. SCRIVLOCK_RACE_AT says when, as "<step>:<name>"
// (step check or link; name without folder), and SCRIVLOCK_RACE_RUN is the
// shell command run then, once; the call itself goes through afterwards,
// unchanged. Without both, nothing is changed.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <class TFunction>
TFunction Next(const char* name) {
  return reinterpret_cast<TFunction>(dlsym(RTLD_NEXT, name));
}

void Before(const char* step, const char* path) {
  const char* at = std::getenv("SCRIVLOCK_RACE_AT");
  const char* run = std::getenv("SCRIVLOCK_RACE_RUN");
  if (!at || !run || !path) return;
  const char* slash = std::strrchr(path, '/');
  const std::string expected = std::string(step) + ":" + (slash ? slash + 1 : path);
  if (expected != at) return;
  const std::string command = run;
  // Once, and not in the shell that runs it.
  ::unsetenv("SCRIVLOCK_RACE_RUN");
  ::unsetenv("LD_PRELOAD");
  (void)std::system(command.c_str());
}

}  // namespace

extern "C" {

int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* info) {
  Before("check", path);
  return Next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx")(
      dir, path, flags, mask, info);
}

int link(const char* from, const char* to) {
  Before("link", to);
  return Next<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  Before("link", to);
  return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDir, from, toDir, to,
                                                                          flags);
}

}  // extern "C"
