// Shared by the product's libraries (C++ side): the installed store, uuids as text, failures
// reported through the message facility, and the fault switch.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tbs/tbs.h"
#include "ulmora/states.h"
#include "win/machine.h"
#include "win/wintypes.h"
#include "vdstore/store.h"

namespace ulmoratbs {

// Registry value of tbs_zelk_ws_flags, below vdstore::kProductKey.
inline constexpr const char* kZelkWsFlagsValue = "ZelkWsFlags";

// The store of the installation that the registry names; one per process and product home.
vdstore::Result<vdstore::Store> store();

// This thread's T, for a T of a function's own (a type with no linkage, so that no other library
// shares it): one look-up per call of this, where a thread-local of a shared library is otherwise
// looked up again at each use.
template <class T>
[[gnu::noinline]] T& per_thread() {
  thread_local T t;
  return t;
}

bool uuid_from_text(std::string_view text, tbs_uuid_t* out);
std::string uuid_text(const tbs_uuid_t& uuid);

// A path as the store sees it, and its row of the state table. Copies share the store's
// description: a status asks for the same path several times in a row.
struct Described {
 private:
  std::shared_ptr<const vdstore::PathInfo> shared_;

 public:
  const vdstore::PathInfo& info;
  ulmora::PathState state = ulmora::PathState::OutsideView;
  const ulmora::StateRow* row = nullptr;
  int column = 0;          // of the two-column entries
  bool directory = false;  // a folder (elements by their kind, the rest as on disk)

  explicit Described(std::shared_ptr<const vdstore::PathInfo> described)
      : shared_(std::move(described)), info(*shared_) {}
  Described(const Described& other)
      : shared_(other.shared_), info(*shared_), state(other.state), row(other.row), column(other.column),
        directory(other.directory) {}
  Described& operator=(const Described&) = delete;
  // The same pointer while the path's description did not change.
  const std::shared_ptr<const vdstore::PathInfo>& shared() const { return shared_; }
};
// With `elsewhere`, check-outs of other views are looked up (an extra read of the store).
vdstore::Result<Described> describe(std::string_view path, bool elsewhere);
// A description this thread keeps of `path`, when the store did not change what it was read
// from; the file is not looked at, so only what follows from the path and the store alone may be
// read of it: the view (in_view, view), the roots, and whether it is an element and of which kind.
// False when nothing is kept: ask describe().
bool kept_store_part(std::string_view path, std::shared_ptr<const vdstore::PathInfo>& out);

// Prints the explanation as an error message of the message facility and returns code.
int fail(int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// The Windows error code for a failure of the store.
int error_code(const vdstore::Status& status);
// As fail, with the store's message.
int fail_store(const vdstore::Status& status);

// Runs the body of a C export: no exception leaves it (memory exhaustion becomes a code). The
// fault switch and the product home are looked at once for the whole call.
template <class F>
int guarded(F&& body) noexcept {
  try {
    win::CallScope scope;
    return body();
  } catch (...) {
    return 8;  // ERROR_NOT_ENOUGH_MEMORY
  }
}

// The fault switch for `call` is on: the call fails with ERROR_INVALID_FUNCTION after saying so.
bool faulted(const char* call);

}  // namespace ulmoratbs
