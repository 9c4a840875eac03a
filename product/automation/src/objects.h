// The automation objects and what they share.
#pragma once

#include <string>

#include "com/com.h"
#include "com/server.h"
#include "vdstore/store.h"

namespace vdautomation {

com::ServerModule& module();

// The raised error for a failure of the store.
[[noreturn]] void raise(const vdstore::Status& status);

class Application : public com::DispatchImpl<> {
 public:
  Application();

 private:
  vdstore::Store store_;
};

class Command : public com::DispatchImpl<> {
 public:
  Command();
};

}  // namespace vdautomation
