// Shared by the view library's sources.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "tbs/product.h"
#include "view/view.h"

struct view_handle {
  std::shared_ptr<const vdstore::ViewInfo> info;  // the view as found, shared with the next handle
  tbs_uuid_t uuid{};
};

struct ws_handle {
  vdstore::ViewInfo info;
};

namespace ulmoraview {

// Copies text into a buffer of size bytes; false (buffer left empty) when it does not fit.
inline bool copy_text(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  if (text.size() >= size) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// The store's description of a view by uuid.
vdstore::Result<std::shared_ptr<const vdstore::ViewInfo>> view_by_uuid(vdstore::Store& s, const tbs_uuid_t& uuid);

}  // namespace ulmoraview
