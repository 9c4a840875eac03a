// C++ wrappers of the automation types: com::Error, com::Bstr, com::Variant.
#pragma once

#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "com/oleauto.h"
#include "com/ptr.h"

namespace com {

// The system's text of a known HRESULT ("Unknown name."), else "Error 0x8004xxxx".
std::string hresult_text(HRESULT hr);

// A failed COM call as an exception: its number (the HRESULT or the raised error number), its
// description and its source.
class Error : public std::runtime_error {
 public:
  explicit Error(HRESULT number, std::string description = {}, std::string source = {});
  HRESULT number() const { return number_; }
  const std::string& description() const { return description_; }
  const std::string& source() const { return source_; }

 private:
  HRESULT number_;
  std::string description_;
  std::string source_;
};

// Throws com::Error for a failed HRESULT, with the system's text.
void check(HRESULT hr);
// The error of a failed call on `object` through interface `iid`: the thread's error info when
// the object says it supports it for that interface, else the system's text.
Error error_from_call(HRESULT hr, IUnknown* object, REFIID iid);
// Makes an error object the thread's error info (what a COM method does before it returns a
// failure) and returns hr.
HRESULT set_error_info(HRESULT hr, std::string_view description, std::string_view source,
                       REFGUID iid = GUID_NULL) noexcept;

// UTF-8 <-> BSTR.
BSTR to_bstr(std::string_view utf8);
std::string from_bstr(const OLECHAR* bstr);  // null reads as ""

class Bstr {
 public:
  Bstr() = default;
  Bstr(const char* utf8) : Bstr(std::string_view(utf8 ? utf8 : "")) {}
  Bstr(std::string_view utf8);
  Bstr(const std::string& utf8) : Bstr(std::string_view(utf8)) {}
  explicit Bstr(std::u16string_view text);
  Bstr(const Bstr& o);
  Bstr(Bstr&& o) noexcept : b_(o.detach()) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr& operator=(Bstr o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }

  // Takes over a BSTR that the caller owns.
  static Bstr adopt(BSTR b) {
    Bstr r;
    r.b_ = b;
    return r;
  }
  BSTR get() const { return b_; }
  BSTR detach() { return std::exchange(b_, nullptr); }
  // For out parameters: frees the current string and gives its address.
  BSTR* out() {
    SysFreeString(std::exchange(b_, nullptr));
    return &b_;
  }
  UINT length() const { return SysStringLen(b_); }
  bool empty() const { return length() == 0; }
  std::u16string_view view() const { return {b_ ? b_ : u"", length()}; }
  std::string str() const;  // UTF-8

  friend bool operator==(const Bstr& a, const Bstr& b) { return a.view() == b.view(); }

 private:
  BSTR b_ = nullptr;
};

class Variant : public VARIANT {
 public:
  Variant() { VariantInit(this); }
  Variant(const Variant& o);
  Variant(const VARIANT& o);
  Variant(Variant&& o) noexcept;
  Variant(int32_t v);
  Variant(int16_t v);
  Variant(int64_t v);  // VT_I8: wide enough for a handle
  Variant(bool v);
  Variant(double v);
  Variant(const char* utf8) : Variant(std::string_view(utf8 ? utf8 : "")) {}
  Variant(std::string_view utf8);
  Variant(const std::string& utf8) : Variant(std::string_view(utf8)) {}
  Variant(std::u16string_view text);
  Variant(const Bstr& text);
  Variant(IDispatch* object);  // takes a reference of its own
  Variant(IUnknown* object);
  template <class T>
  Variant(const Ptr<T>& object) : Variant(object.get()) {}
  ~Variant() { VariantClear(this); }

  Variant& operator=(const Variant& o);
  Variant& operator=(Variant&& o) noexcept;

  static Variant null();
  // An omitted optional argument: VT_ERROR with DISP_E_PARAMNOTFOUND.
  static Variant missing();
  static Variant error(SCODE code);
  static Variant from_date(DATE value);
  // Takes over a VARIANT that the caller owns and leaves it VT_EMPTY.
  static Variant adopt(VARIANT& v);

  VARTYPE type() const { return vt; }
  bool is_empty() const { return vt == VT_EMPTY; }
  bool is_null() const { return vt == VT_NULL; }
  bool is_missing() const { return vt == VT_ERROR && scode == DISP_E_PARAMNOTFOUND; }
  bool is_object() const;

  // Conversions by VariantChangeType; a failure throws com::Error.
  Variant changed(VARTYPE type, USHORT flags = 0) const;
  std::string to_string() const;  // booleans read "True" / "False"
  LONG to_i4() const;
  bool to_bool() const;
  double to_double() const;
  Ptr<IDispatch> to_dispatch() const;

  void clear() { VariantClear(this); }
  VARIANT detach();

  // Late-bound calls on the object this holds (see com::Dispatch).
  Variant call(std::string_view name, std::initializer_list<Variant> args = {}) const;
  Variant get(std::string_view name, std::initializer_list<Variant> args = {}) const;
  void put(std::string_view name, const Variant& value, std::initializer_list<Variant> args = {}) const;
};
static_assert(sizeof(Variant) == sizeof(VARIANT), "a com::Variant array is a VARIANT array");

}  // namespace com
