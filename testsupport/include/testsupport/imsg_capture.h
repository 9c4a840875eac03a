// Captures the product's message facility's normal and error output while it lives. Header-only;
// users link ulmoraks.
#pragma once

#include <string>

#include "ks/imsg.h"

namespace testsupport {

class ImsgCapture {
 public:
  ImsgCapture() : r_(imsg_redirect_output(&append, &normal, &append, &error)) {}
  ~ImsgCapture() {
    if (r_) imsg_withdraw_redirect(r_);
  }
  ImsgCapture(const ImsgCapture&) = delete;
  ImsgCapture& operator=(const ImsgCapture&) = delete;
  std::string normal, error;

 private:
  static void append(void* context, const char* text) { *static_cast<std::string*>(context) += text; }
  imsg_redirection_t* r_;
};

}  // namespace testsupport
