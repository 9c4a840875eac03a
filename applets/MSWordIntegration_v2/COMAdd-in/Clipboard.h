// Button faces go through the clipboard; the user's clipboard is kept around that.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vb.h"

namespace vbres {

// Every format the clipboard holds, put back when it goes.
class ClipboardKeeper {
 public:
  ClipboardKeeper();
  ~ClipboardKeeper();
  ClipboardKeeper(const ClipboardKeeper&) = delete;
  ClipboardKeeper& operator=(const ClipboardKeeper&) = delete;
  bool kept() const { return kept_; }

 private:
  bool kept_ = false;
  std::vector<std::pair<unsigned, std::vector<uint8_t>>> formats_;
};

// Puts the picture's bitmap alone on the clipboard; false when it could not.
bool put_bitmap(const vb::Object& picture);

}  // namespace vbres
