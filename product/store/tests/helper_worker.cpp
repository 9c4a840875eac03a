// Works on the installed store from a process of its own, for the concurrency and crash tests.
//   vdstore_worker cycle <path> <count> <tag>   check out, change and check in <count> times
//   vdstore_worker checkin <path> <content>     one check-out, change and check-in
//   vdstore_worker finish <path> <content>      change and check in a checked-out file
//   vdstore_worker update <path> <count>        updates the snapshot view at <path> <count> times
//   vdstore_worker whiteout|unwhiteout <path>   hides the name from its view, or brings it back
//   vdstore_worker remove <path>                removes the name from its folder (checked out and in)
//   vdstore_worker serve                        a process that stays: answers each line of its input
//                                               with one line, "ok" or "error <why>":
//                                                 add <vob>\<path> <content>   commits one version
//                                                 describe <path>               only asks
//                                                 elsewhere <folder>            a commit's file work on
//                                                                               files of its own there
// VDSTORE_STOP_AT names a fault point at which the process kills itself; VDSTORE_JOURNAL_LIMIT
// sets the journal size past which a commit compacts it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "vdstore/store.h"
#include "win/hostfile.h"
#include "win/winfile.h"

namespace {
void stop_here(const char* point) {
  const char* at = std::getenv("VDSTORE_STOP_AT");
  if (at && std::strcmp(at, point) == 0) ::kill(::getpid(), SIGKILL);
}

int fail(const std::string& what) {
  std::fprintf(stderr, "vdstore_worker: %s\n", what.c_str());
  return 1;
}

// What a commit does to the host's file system, on files of its own in `folder`: a version's
// frame appended to a journal (flushed where the machine root is durable), a view's frame after
// it, and a view's copy replaced by write-then-rename. The store is left unchanged.
vdstore::Status write_elsewhere(const std::string& folder) {
  struct stat st;
  if (folder.empty() || folder[0] != '/' || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return vdstore::Status::failure(vdstore::ErrorKind::Invalid, "not a full path of a folder: \"" + folder + "\"");
  static std::string opened;
  static int journal = -1;
  static off_t end = 0;
  if (folder != opened) {
    if (journal >= 0) ::close(journal);
    journal = ::open((folder + "/journal").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    opened = folder;
    end = 0;
  }
  const char* volatile_root = std::getenv(win::host::kVolatileMachineVariable);
  const bool durable = !(volatile_root && std::strcmp(volatile_root, "1") == 0);
  const struct {
    size_t size;
    bool flushed;
  } frames[] = {{140, durable}, {173, false}};
  for (const auto& [size, flushed] : frames) {
    const std::string frame(size, 'f');
    if (journal < 0 || ::pwrite(journal, frame.data(), size, end) != static_cast<ssize_t>(size) ||
        (flushed && ::fdatasync(journal) != 0))
      return vdstore::Status::failure(vdstore::ErrorKind::Io, "cannot append in " + folder);
    end += static_cast<off_t>(size);
  }
  win::host::AtomicWrite how;
  how.mode = 0444;
  how.durable = false;
  how.rebuildable = true;
  if (win::host::write_atomic(folder + "/copy", std::to_string(end), how) != 0)
    return vdstore::Status::failure(vdstore::ErrorKind::Io, "cannot replace a file in " + folder);
  return {};
}

// A long-lived other process, as an IDE's neighbours are: it keeps its store open between requests.
int serve(vdstore::Store& store) {
  std::string line;
  while (std::getline(std::cin, line)) {
    const size_t sp = line.find(' ');
    const std::string verb = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    vdstore::Status s = vdstore::Status::failure(vdstore::ErrorKind::Invalid, "unknown request: " + line);
    if (verb == "add") {
      const size_t sep = rest.find('\\'), end = rest.find(' ');
      if (sep != std::string::npos && end != std::string::npos && sep < end)
        s = store.add_files(rest.substr(0, sep), {{rest.substr(sep + 1, end - sep - 1), rest.substr(end + 1)}});
    } else if (verb == "describe") {
      s = store.describe(rest).status();
    } else if (verb == "elsewhere") {
      s = write_elsewhere(rest);
    }
    std::cout << (s ? std::string("ok") : "error " + s.message()) << std::endl;
  }
  return 0;
}

int change(vdstore::Store& store, const std::string& path, const std::string& content) {
  vdstore::Status s = store.checkout(path, {});
  if (!s) return fail(s.message());
  if (!win::write_file(path.c_str(), content)) return fail("cannot write " + path);
  // The fault points of the check-in, not of the check-out before it.
  vdstore::testing::set_fault_hook(stop_here);
  s = store.checkin(path, {});
  if (!s) return fail(s.message());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (const char* limit = std::getenv("VDSTORE_JOURNAL_LIMIT"))
    vdstore::testing::set_journal_limit(std::strtoull(limit, nullptr, 10));
  vdstore::Result<vdstore::Store> store = vdstore::Store::open_installed();
  if (!store) return fail(store.message());
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "cycle" && argc == 5) {
    int count = std::atoi(argv[3]);
    for (int i = 1; i <= count; ++i) {
      if (int rc = change(*store, argv[2], std::string(argv[4]) + " " + std::to_string(i) + "\n")) return rc;
    }
    return 0;
  }
  if (mode == "checkin" && argc == 4) return change(*store, argv[2], argv[3]);
  if (mode == "finish" && argc == 4) {
    vdstore::testing::set_fault_hook(stop_here);
    if (!win::write_file(argv[2], argv[3])) return fail(std::string("cannot write ") + argv[2]);
    vdstore::Status s = store->checkin(argv[2], {});
    return s ? 0 : fail(s.message());
  }
  if (mode == "update" && argc == 4) {
    for (int i = std::atoi(argv[3]); i > 0; --i) {
      vdstore::Result<vdstore::UpdateReport> r = store->update(argv[2]);
      if (!r) return fail(r.message());
    }
    return 0;
  }
  if ((mode == "whiteout" || mode == "unwhiteout") && argc == 3) {
    vdstore::Status s = mode == "whiteout" ? store->white_out(argv[2]) : store->unwhite_out(argv[2]);
    return s ? 0 : fail(s.message());
  }
  if (mode == "remove" && argc == 3) {
    const std::string path = argv[2], folder = path.substr(0, path.rfind('\\'));
    vdstore::Status s = store->checkout(folder, {});
    if (s) s = store->remove_name(path);
    if (s) s = store->checkin(folder, {});
    return s ? 0 : fail(s.message());
  }
  if (mode == "serve" && argc == 2) return serve(*store);
  return fail("bad arguments");
}
