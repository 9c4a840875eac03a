// Helpers shared by the store's parts. Internal.
#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace vdstore {

Status fail(ErrorKind kind, std::string message);
// A store file that cannot be read back; `where` names the file (and line).
Status corrupt(const std::string& where, const std::string& why);

bool to_i64(const std::string& s, int64_t& v);
bool to_u64(std::string_view s, uint64_t& v);
// A version number or -1.
bool to_int(const std::string& s, int& v);

// A name of one path component: "" when it is one that the host and Windows can both hold, else
// why not. Limits: the host's 255 bytes of UTF-8, Windows' 255 characters.
inline constexpr size_t kMaxNameBytes = 255;
inline constexpr size_t kMaxNameChars = 255;
std::string name_problem(std::string_view name);
bool valid_name(const std::string& name);
// Invalid, with a message that says what is wrong with the name.
Status check_name(const std::string& name, const std::string& what);
bool valid_type_name(const std::string& name);
std::string clean_tag(std::string tag);
std::vector<std::string> split_path(std::string_view path);
std::string join(const std::vector<std::string>& parts, size_t from = 0);
std::string base_name(const std::string& host);
const char* kind_letter(ElementKind k);

VersionInfo version_info(const Version& v, const std::string& branch);
ViewInfo view_info(const ViewData& v);
VobInfo vob_info(const VobData& v);
// The same, written over an answer's parts so that their room is reused.
void fill_view_info(ViewInfo& info, const ViewData& v);
void fill_vob_info(VobInfo& info, const VobData& v);
Element new_element(VobData& vob, ElementKind kind, const std::string& user, int64_t now);

// Runs `body` with the catalog read; a change runs under the store's lock. A question takes no
// lock: every snapshot is replaced whole by a rename and a journal only gains whole frames,
// so a reader sees each one before or after a change; and when the change counter shows that
// nothing changed since a file was read, the file is not looked at. A change trusts the counter
// the same way: every writer counts under the lock, so an even value that has not moved since
// this process last looked means no other process changed anything.
template <class F>
auto with_store(Store::Impl& impl, bool change, F&& body) -> decltype(body()) {
  std::lock_guard<std::mutex> guard(impl.mu);
  if (!impl.counter_tried) {
    impl.counter_tried = true;
    impl.open_counter();
  }
  struct Held {
    Store::Impl& impl;
    bool locked = false;
    ~Held() {
      if (!locked) return;
      impl.counter.end();
      impl.changed_alone();
      impl.lock.unlock();
    }
  } held{impl};
  ++impl.op;
  impl.forget_just_read();
  impl.just_looked.host.clear();
  if (change) {
    std::string error;
    if (!impl.lock.lock(impl.dir + "/lock", error)) return fail(ErrorKind::Io, error);
    held.locked = true;
    // Every writer counts its changes, or the others would trust what they read before it.
    // Its words too: readers trust a word that did not move.
    if (!impl.open_counter()) {
      held.locked = false;
      impl.lock.unlock();
      return fail(ErrorKind::Io, io::describe_errno("cannot open the store's change counter", impl.dir + "/changes", errno));
    }
    impl.seen = impl.counter_unchanged_under_lock();
    impl.counter.begin();
  } else {
    impl.seen = impl.counter.read();
  }
  Status s = impl.load_catalog();
  if (!s) return s;
  struct Changing {
    Store::Impl& impl;
    bool change;
    ~Changing() {
      impl.changing = false;
      impl.forget_just_read();
      // A question changes no list and no repository: nothing is left over to look for, in
      // however many the process holds.
      if (!change) return;
      // A list changed but not written (its rewrite failed) is read again next time.
      for (auto it = impl.loaded.begin(); it != impl.loaded.end();)
        it = it->second.data.dirty ? impl.loaded.erase(it) : std::next(it);
      // So is a repository changed in memory but not committed.
      for (auto it = impl.vobs.begin(); it != impl.vobs.end();)
        it = it->second.data.delta.empty() ? std::next(it) : impl.vobs.erase(it);
    }
  } changing{impl, change};
  impl.changing = change;
  try {
    auto result = body();
    // A commit is flushed before its change is reported; its views were brought up to date
    // while the disk wrote it.
    if (Status s = change ? impl.settle_commits() : Status(); !s) return s;
    return result;
  } catch (const std::exception& e) {
    // Records are checked as they are read; this is the last line that keeps a fault inside.
    (void)impl.settle_commits();
    impl.vobs.clear();
    impl.loaded.clear();
    impl.catalog.valid = false;
    return fail(ErrorKind::Corrupt, std::string("the store could not complete the operation: ") + e.what());
  }
}

// <file>.keep, else <file>.keep.1, .keep.2 ...: never over an earlier copy; a name too long for
// the suffix is shortened first.
std::string free_keep_name(const std::string& host);

// The check-outs of an element in every view.
std::vector<CheckoutInfo> checkouts_of_element(const Store::Impl& impl, const VobData& vob, const Element& e);
Status need_element(const Located& l);
Result<Located> locate_element(Store::Impl& impl, const std::string& path);
// The tag of the view with this uuid; `otherwise` when no view has it.
std::string view_tag_of(const Store::Impl& impl, const std::string& uuid, std::string otherwise);
Status commit_and_refresh(Store::Impl& impl, VobData& vob, const ViewData* acting,
                          const std::vector<std::string>& scope, bool no_paths = false);
Status not_checked_out(const Located& l, const ViewData& view);
Status parent_not_checked_out(const Located& l, const ViewData& view);

}  // namespace vdstore
