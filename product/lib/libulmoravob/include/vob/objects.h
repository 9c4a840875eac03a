// The VOB library's tables (C++ side), for the product's other libraries: they open repositories
// and name objects here, so that the identifiers they hand out can be asked about with vob_*.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vdstore/store.h"
#include "vob/vob.h"

namespace ulmoravob {

struct Object {
  enum class Kind { Replica, Element, Version, Branch, Checkout, Wkf };
  Kind kind = Kind::Element;
  // Elements and versions: a path that names the element in `view_uuid`'s view.
  std::string path;
  std::string view_uuid;
  std::string element_uuid;
  bool directory = false;
  std::string branch;
  int number = 0;      // versions: the number; kCheckedOutVersion for the checked-out one
  std::string name;    // replicas: the replica; branches and check-outs: the branch's master;
                       // WKF objects (streams, activities, projects): the object's uuid
};
inline constexpr int kCheckedOutVersion = -1;

// The handle of the repository, opened when it is not open. The WKF model's objects belong to
// their project, which stands for their repository (tag: the project's name, uuid: its uuid).
vob_handle_t open_repository(const vdstore::VobInfo& vob);
// An identifier for the object in the repository; the same object gets the same identifier.
// 0 when the handle is not open.
vob_oid_t object_id(vob_handle_t vob, const Object& object);
std::optional<Object> object(vob_handle_t vob, vob_oid_t id);
// Moves when the handles and identifiers handed out so far stop holding (all closed).
uint64_t handles_epoch();
// The repository's uuid; empty when the handle is not open.
std::string repository_uuid(vob_handle_t vob);

struct HandleCounts {
  uint64_t opened = 0;
  uint64_t closed = 0;
  size_t open = 0;
  size_t cursors = 0;
  int cache_scopes = 0;
};
HandleCounts handle_counts();

}  // namespace ulmoravob
