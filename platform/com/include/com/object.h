// Implementing COM objects in C++: reference counting and QueryInterface for a list of interfaces.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "com/comdef.h"
#include "com/ptr.h"

namespace com {

namespace detail {
template <class I>
constexpr bool extends(REFIID riid) {
  if (riid == I::iid) return true;
  if constexpr (std::is_same_v<typename I::Base, void>)
    return false;
  else
    return extends<typename I::Base>(riid);
}
}  // namespace detail

// An object that offers the interfaces First, Rest... (and the ones they extend). A new object
// holds one reference, its creator's: create it with com::make, or `new` and adopt the pointer.
template <class First, class... Rest>
class Implements : public First, public Rest... {
 public:
  Implements() = default;
  Implements(const Implements&) = delete;
  Implements& operator=(const Implements&) = delete;
  virtual ~Implements() = default;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = find(riid);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  IUnknown* unknown() { return static_cast<First*>(this); }

 protected:
  // Further interfaces that the object answers for (the result is returned as the interface).
  virtual void* query_extra(REFIID) { return nullptr; }

 private:
  template <class I>
  void* match(REFIID riid) {
    return detail::extends<I>(riid) ? static_cast<void*>(static_cast<I*>(this)) : nullptr;
  }
  void* find(REFIID riid) {
    if (riid == IUnknown::iid) return static_cast<IUnknown*>(static_cast<First*>(this));
    void* p = match<First>(riid);
    ((p = p ? p : match<Rest>(riid)), ...);
    return p ? p : query_extra(riid);
  }

  std::atomic<ULONG> refs_{1};
};

template <class T, class... A>
Ptr<T> make(A&&... args) {
  return Ptr<T>::adopt(new T(std::forward<A>(args)...));
}

// The object and lock counts of one server library (what DllCanUnloadNow reports).
class ServerModule {
 public:
  long objects() const { return objects_.load(); }
  long locks() const { return locks_.load(); }
  bool can_unload() const { return objects() == 0 && locks() == 0; }
  void lock() { ++locks_; }
  void unlock() { --locks_; }
  void object_created() { ++objects_; }
  void object_destroyed() { --objects_; }

  // An object that this module counts while it lives.
  template <class T, class... A>
  Ptr<T> make(A&&... args);

 private:
  std::atomic<long> objects_{0};
  std::atomic<long> locks_{0};
};

template <class T>
class Counted : public T {
 public:
  template <class... A>
  explicit Counted(ServerModule& module, A&&... args) : T(std::forward<A>(args)...), module_(module) {
    module_.object_created();
  }
  ~Counted() override { module_.object_destroyed(); }

 private:
  ServerModule& module_;
};

template <class T, class... A>
Ptr<T> ServerModule::make(A&&... args) {
  return Ptr<T>::adopt(new Counted<T>(*this, std::forward<A>(args)...));
}

}  // namespace com
