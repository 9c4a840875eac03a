// The in-process COM: everything at once.
#pragma once

#include "com/comdef.h"
#include "com/dispatch.h"
#include "com/object.h"
#include "com/oleauto.h"
#include "com/ptr.h"
#include "com/variant.h"
#include "com/connection.h"
#include "com/picture.h"

namespace com {

// COM initialisation of the calling thread for a scope: balanced by CoUninitialize unless the
// thread was already in another apartment (RPC_E_CHANGED_MODE).
class ScopedInit {
 public:
  explicit ScopedInit(DWORD model = COINIT_APARTMENTTHREADED) : hr_(CoInitializeEx(nullptr, model)) {}
  ~ScopedInit() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ScopedInit(const ScopedInit&) = delete;
  ScopedInit& operator=(const ScopedInit&) = delete;
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace com
