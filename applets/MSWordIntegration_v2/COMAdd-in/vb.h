// The Basic-style object model the add-ins are written in: object references that raise the
// runtime's errors, and the error numbers a failure is handled by.
//
// An error is a com::Error whose number is an HRESULT; its Basic number (ErrNumber) is the low
// word of an HRESULT of the form 0x800Axxxx and the signed value of any other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "com/com.h"

namespace vb {

inline constexpr int kObjectNotSet = 91;       // an empty object reference was used
inline constexpr int kObjectRequired = 424;    // a value used as an object is none
inline constexpr int kInvalidProperty = 450;   // wrong arguments or an invalid property assignment
inline constexpr int kResourceNotFound = 326;  // no resource with this identifier
inline constexpr int kOverflow = 6;
inline constexpr int kInvalidCall = 5;         // invalid procedure call or argument
inline constexpr int kCancelError = 32755;     // a common dialog's cancel, when asked for as an error

// The HRESULT that carries a Basic error number.
HRESULT hresult_of(int number);
int ErrNumber(HRESULT hr);
inline int ErrNumber(const com::Error& e) { return ErrNumber(e.number()); }
[[noreturn]] void Raise(int number, std::string description = {}, std::string source = {});

// The pending failure of an error-tolerant sequence: number 0 when none.
struct ErrObject {
  int Number = 0;
  std::string Description;
  std::string Source;
  void Clear() { *this = ErrObject(); }
  void set(const com::Error& e) {
    Number = ErrNumber(e);
    Description = e.description();
    Source = e.source();
  }
};

// Runs one step of an error-tolerant sequence: a failure becomes the pending failure.
template <class F>
bool Try(ErrObject& err, F&& step) {
  try {
    step();
    return true;
  } catch (const com::Error& e) {
    err.set(e);
    return false;
  }
}

// An object reference. Using an empty one (Nothing) raises 91; using a value that is not an
// object raises 424.
class Object {
 public:
  Object() = default;
  Object(const com::Variant& v) : v_(v) {}
  Object(const com::Dispatch& d) : v_(d.ptr()) {}
  template <class T>
  Object(const com::Ptr<T>& p) : v_(p) {}

  bool Is_Nothing() const;
  const com::Variant& value() const { return v_; }
  IDispatch* dispatch() const;  // null for Nothing and non-objects

  com::Variant Get(std::string_view name, std::initializer_list<com::Variant> args = {}) const;
  Object Obj(std::string_view name, std::initializer_list<com::Variant> args = {}) const { return Get(name, args); }
  com::Variant Call(std::string_view name, std::initializer_list<com::Variant> args = {},
                    std::initializer_list<com::Named> named = {}) const;
  void Let(std::string_view name, const com::Variant& value, std::initializer_list<com::Variant> args = {}) const;

  friend bool operator==(const Object& a, const Object& b) { return a.dispatch() == b.dispatch(); }

 private:
  com::Dispatch target() const;
  com::Variant v_;
};

}  // namespace vb
