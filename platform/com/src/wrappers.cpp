// com::Bstr and com::Variant.
#include <new>

#include "com/variant.h"
#include "win/machine.h"

namespace com {

BSTR to_bstr(std::string_view utf8) {
  std::u16string text = win::utf8_to_utf16(utf8);
  return SysAllocStringLen(text.data(), UINT(text.size()));
}

std::string from_bstr(const OLECHAR* bstr) {
  if (!bstr) return {};
  return win::utf16_to_utf8(std::u16string_view(bstr, SysStringLen(const_cast<BSTR>(bstr))));
}

namespace {
BSTR checked(BSTR b) {
  if (!b) throw std::bad_alloc();
  return b;
}
}  // namespace

Bstr::Bstr(std::string_view utf8) : b_(checked(to_bstr(utf8))) {}
Bstr::Bstr(std::u16string_view text) : b_(checked(SysAllocStringLen(text.data(), UINT(text.size())))) {}
Bstr::Bstr(const Bstr& o)
    : b_(o.b_ ? checked(SysAllocStringLen(o.b_, o.length())) : nullptr) {}
std::string Bstr::str() const { return from_bstr(b_); }

Variant::Variant(const Variant& o) : Variant(static_cast<const VARIANT&>(o)) {}

Variant::Variant(const VARIANT& o) {
  VariantInit(this);
  if (HRESULT hr = VariantCopy(this, &o); FAILED(hr)) throw Error(hr);
}

Variant::Variant(Variant&& o) noexcept {
  static_cast<VARIANT&>(*this) = o;
  VariantInit(&o);
}

Variant::Variant(int32_t v) {
  VariantInit(this);
  vt = VT_I4;
  lVal = v;
}
Variant::Variant(int16_t v) {
  VariantInit(this);
  vt = VT_I2;
  iVal = v;
}
Variant::Variant(int64_t v) {
  VariantInit(this);
  vt = VT_I8;
  llVal = v;
}
Variant::Variant(bool v) {
  VariantInit(this);
  vt = VT_BOOL;
  boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}
Variant::Variant(double v) {
  VariantInit(this);
  vt = VT_R8;
  dblVal = v;
}
Variant::Variant(std::string_view utf8) {
  VariantInit(this);
  bstrVal = checked(to_bstr(utf8));
  vt = VT_BSTR;
}
Variant::Variant(std::u16string_view text) {
  VariantInit(this);
  bstrVal = checked(SysAllocStringLen(text.data(), UINT(text.size())));
  vt = VT_BSTR;
}
Variant::Variant(const Bstr& text) : Variant(text.view()) {}
Variant::Variant(IDispatch* object) {
  VariantInit(this);
  vt = VT_DISPATCH;
  pdispVal = object;
  if (object) object->AddRef();
}
Variant::Variant(IUnknown* object) {
  VariantInit(this);
  vt = VT_UNKNOWN;
  punkVal = object;
  if (object) object->AddRef();
}

Variant& Variant::operator=(const Variant& o) {
  if (this != &o)
    if (HRESULT hr = VariantCopy(this, &o); FAILED(hr)) throw Error(hr);
  return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
  if (this != &o) {
    VariantClear(this);
    static_cast<VARIANT&>(*this) = o;
    VariantInit(&o);
  }
  return *this;
}

Variant Variant::null() {
  Variant v;
  v.vt = VT_NULL;
  return v;
}
Variant Variant::missing() { return error(DISP_E_PARAMNOTFOUND); }
Variant Variant::error(SCODE code) {
  Variant v;
  v.vt = VT_ERROR;
  v.scode = code;
  return v;
}
Variant Variant::from_date(DATE value) {
  Variant v;
  v.vt = VT_DATE;
  v.date = value;
  return v;
}
Variant Variant::adopt(VARIANT& from) {
  Variant v;
  static_cast<VARIANT&>(v) = from;
  VariantInit(&from);
  return v;
}

bool Variant::is_object() const {
  VARTYPE t = vt == (VT_BYREF | VT_VARIANT) && pvarVal ? pvarVal->vt : vt;
  return t == VT_DISPATCH || t == VT_UNKNOWN || t == (VT_BYREF | VT_DISPATCH) || t == (VT_BYREF | VT_UNKNOWN);
}

Variant Variant::changed(VARTYPE type, USHORT flags) const {
  Variant out;
  if (HRESULT hr = VariantChangeType(&out, this, flags, type); FAILED(hr)) throw Error(hr);
  return out;
}

std::string Variant::to_string() const { return from_bstr(changed(VT_BSTR, VARIANT_ALPHABOOL).bstrVal); }
LONG Variant::to_i4() const { return changed(VT_I4).lVal; }
bool Variant::to_bool() const { return changed(VT_BOOL).boolVal != VARIANT_FALSE; }
double Variant::to_double() const { return changed(VT_R8).dblVal; }
Ptr<IDispatch> Variant::to_dispatch() const {
  Variant d = changed(VT_DISPATCH);
  return Ptr<IDispatch>(d.pdispVal);
}

VARIANT Variant::detach() {
  VARIANT v = *this;
  VariantInit(this);
  return v;
}

}  // namespace com
