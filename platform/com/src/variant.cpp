// VARIANT life cycle and conversions, and one-dimensional SAFEARRAYs.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "com/oleauto.h"
#include "com/variant.h"
#include "com_internal.h"
#include "win/machine.h"

namespace {

// ---- SAFEARRAY storage: the element type sits in front of the descriptor, as on Windows. ----
struct ArrayBlock {
  VARTYPE vt;
  SAFEARRAY sa;
};

ArrayBlock* block_of(SAFEARRAY* psa) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(psa) - offsetof(ArrayBlock, sa));
}

ULONG element_size(VARTYPE vt) {
  switch (vt) {
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_ERROR: return 4;
    case VT_R8:
    case VT_DATE: return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

USHORT features_of(VARTYPE vt) {
  USHORT f = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) f |= FADF_BSTR;
  if (vt == VT_UNKNOWN) f |= FADF_UNKNOWN;
  if (vt == VT_DISPATCH) f |= FADF_DISPATCH;
  if (vt == VT_VARIANT) f |= FADF_VARIANT;
  return f;
}

// Size of the value a VT_BYREF variant of this base type points to.
size_t value_size(VARTYPE base) {
  if (base & VT_ARRAY) return sizeof(SAFEARRAY*);
  switch (base) {
    case VT_I1: case VT_UI1: return 1;
    case VT_UI2: return 2;
    case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: return 4;
    case VT_I8: case VT_UI8: case VT_CY: return 8;
    default: return element_size(base);
  }
}

void* element_at(SAFEARRAY* psa, ULONG i) { return static_cast<char*>(psa->pvData) + size_t(i) * psa->cbElements; }

void clear_element(VARTYPE vt, void* p) {
  switch (vt) {
    case VT_BSTR: {
      BSTR* b = static_cast<BSTR*>(p);
      SysFreeString(*b);
      *b = nullptr;
      break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown** u = static_cast<IUnknown**>(p);
      if (*u) (*u)->Release();
      *u = nullptr;
      break;
    }
    case VT_VARIANT: VariantClear(static_cast<VARIANT*>(p)); break;
    default: break;
  }
}

// Copies one element value into fresh storage `to` (which holds nothing).
HRESULT copy_element(VARTYPE vt, const void* from, void* to, ULONG size) {
  switch (vt) {
    case VT_BSTR: {
      BSTR src = *static_cast<const BSTR*>(from);
      BSTR copy = nullptr;
      if (src && !(copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src))))
        return E_OUTOFMEMORY;
      *static_cast<BSTR*>(to) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* u = *static_cast<IUnknown* const*>(from);
      if (u) u->AddRef();
      *static_cast<IUnknown**>(to) = u;
      return S_OK;
    }
    case VT_VARIANT:
      VariantInit(static_cast<VARIANT*>(to));
      return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default: std::memcpy(to, from, size); return S_OK;
  }
}

bool index_of(SAFEARRAY* psa, LONG* rgIndices, ULONG& i) {
  if (!rgIndices) return false;
  long long off = (long long)rgIndices[0] - psa->rgsabound[0].lLbound;
  if (off < 0 || off >= (long long)psa->rgsabound[0].cElements) return false;
  i = ULONG(off);
  return true;
}

// ---- Conversions ----
bool plain_type(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY:
    case VT_DATE: case VT_ERROR: case VT_BOOL: case VT_DECIMAL: case VT_I1: case VT_UI1:
    case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
      return true;
    default: return false;
  }
}

bool is_integral(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_I8:
    case VT_UI8: case VT_INT: case VT_UINT:
      return true;
    default: return false;
  }
}

long long integral_value(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return v.cVal;
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: return v.lVal;
    case VT_UI4: return v.ulVal;
    case VT_INT: return v.intVal;
    case VT_UINT: return v.uintVal;
    case VT_I8: return v.llVal;
    case VT_UI8: return v.ullVal > (ULONGLONG)std::numeric_limits<long long>::max()
                            ? std::numeric_limits<long long>::max() : (long long)v.ullVal;
    default: return 0;
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal number in C-locale form (whatever the process locale is).
bool parse_number(std::string_view text, double& out) {
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !(std::isdigit((unsigned char)s.front()) || s.front() == '.')) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  out = negative ? -v : v;
  return true;
}

// The source as a number: integral values exact, others as double.
HRESULT number_of(const VARIANT& v, bool& integral, long long& i, double& d) {
  integral = false;
  if (is_integral(v.vt)) {
    integral = true;
    i = integral_value(v);
    return S_OK;
  }
  switch (v.vt) {
    case VT_EMPTY: integral = true; i = 0; return S_OK;
    case VT_BOOL: integral = true; i = v.boolVal ? -1 : 0; return S_OK;
    case VT_R4: d = v.fltVal; return S_OK;
    case VT_R8: d = v.dblVal; return S_OK;
    case VT_DATE: d = v.date; return S_OK;
    case VT_BSTR: {
      std::string text = com::from_bstr(v.bstrVal);
      if (win::iequals(trim(text), "True")) { integral = true; i = -1; return S_OK; }
      if (win::iequals(trim(text), "False")) { integral = true; i = 0; return S_OK; }
      return parse_number(text, d) ? S_OK : DISP_E_TYPEMISMATCH;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// An integer in [lo, hi]; doubles round half to even, as Windows does.
HRESULT to_integer(const VARIANT& v, long long lo, long long hi, long long& out) {
  bool integral;
  long long i = 0;
  double d = 0;
  if (HRESULT hr = number_of(v, integral, i, d); FAILED(hr)) return hr;
  if (!integral) {
    double r = std::nearbyint(d);
    // 2^63 itself would pass the bound of a 64-bit target, and not fit.
    if (!(r >= double(lo) && r <= double(hi)) || r >= 9223372036854775808.0) return DISP_E_OVERFLOW;
    i = (long long)r;
  }
  if (i < lo || i > hi) return DISP_E_OVERFLOW;
  out = i;
  return S_OK;
}

// The source as a double, for the targets that hold any number.
HRESULT to_double(const VARIANT& v, double& out) {
  bool integral;
  long long i = 0;
  double d = 0;
  if (HRESULT hr = number_of(v, integral, i, d); FAILED(hr)) return hr;
  out = integral ? double(i) : d;
  return S_OK;
}

std::string number_text(double d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", d);
  // The C locale may have been changed to one with a decimal comma: automation text uses a point.
  for (char* p = buf; *p; ++p)
    if (*p == ',') *p = '.';
  return buf;
}

// DATE: days since 1899-12-30, the fraction the time of day.
std::string date_text(DATE date) {
  double days = std::floor(date);
  double frac = std::fabs(date - days);
  if (date < 0) {  // negative dates count the time backwards from the day
    days = std::ceil(date);
    frac = std::fabs(date - days);
  }
  long long z = (long long)days - 25569 + 719468;  // 25569: 1970-01-01
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  long long secs = std::llround(frac * 86400.0);
  if (secs >= 86400) secs = 86399;
  char buf[128];
  if (secs == 0)
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", y, m, d);
  else
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, secs / 3600,
                  secs / 60 % 60, secs % 60);
  return buf;
}

HRESULT to_text(const VARIANT& v, USHORT flags, std::string& out) {
  if (is_integral(v.vt)) {
    out = v.vt == VT_UI8 ? std::to_string(v.ullVal) : std::to_string(integral_value(v));
    return S_OK;
  }
  switch (v.vt) {
    case VT_EMPTY: out.clear(); return S_OK;
    case VT_BOOL:
      out = (flags & VARIANT_ALPHABOOL) ? (v.boolVal ? "True" : "False") : (v.boolVal ? "-1" : "0");
      return S_OK;
    case VT_R4: out = number_text(v.fltVal); return S_OK;
    case VT_R8: out = number_text(v.dblVal); return S_OK;
    case VT_DATE: out = date_text(v.date); return S_OK;
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Converts a source that is not by reference into `out` (empty on entry).
HRESULT convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out) {
  if (src.vt == vt) return VariantCopy(&out, &src);
  if (src.vt & VT_ARRAY) return DISP_E_TYPEMISMATCH;
  if (src.vt == VT_NULL && vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
  switch (vt) {
    case VT_EMPTY: return S_OK;
    case VT_BSTR: {
      std::string text;
      if (HRESULT hr = to_text(src, flags, text); FAILED(hr)) return hr;
      BSTR b = com::to_bstr(text);
      if (!b) return E_OUTOFMEMORY;
      out.vt = VT_BSTR;
      out.bstrVal = b;
      return S_OK;
    }
    case VT_I2: {
      long long i;
      if (HRESULT hr = to_integer(src, -32768, 32767, i); FAILED(hr)) return hr;
      out.vt = VT_I2;
      out.iVal = SHORT(i);
      return S_OK;
    }
    case VT_I4: {
      long long i;
      if (HRESULT hr = to_integer(src, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), i);
          FAILED(hr))
        return hr;
      out.vt = VT_I4;
      out.lVal = LONG(i);
      return S_OK;
    }
    case VT_I8: {
      long long i;
      if (HRESULT hr = to_integer(src, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), i);
          FAILED(hr))
        return hr;
      out.vt = VT_I8;
      out.llVal = i;
      return S_OK;
    }
    case VT_UI1: {
      long long i;
      if (HRESULT hr = to_integer(src, 0, 255, i); FAILED(hr)) return hr;
      out.vt = VT_UI1;
      out.bVal = BYTE(i);
      return S_OK;
    }
    case VT_R8:
    case VT_DATE: {
      double d = 0;
      if (HRESULT hr = to_double(src, d); FAILED(hr)) return hr;
      out.vt = vt;
      out.dblVal = d;
      return S_OK;
    }
    case VT_BOOL: {
      double d = 0;
      if (HRESULT hr = to_double(src, d); FAILED(hr)) return hr;
      out.vt = VT_BOOL;
      out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
      out.vt = vt;
      out.punkVal = nullptr;
      if (!src.punkVal) return S_OK;
      HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                               reinterpret_cast<void**>(&out.punkVal));
      if (FAILED(hr)) out.vt = VT_EMPTY;
      return hr;
    }
    case VT_NULL:
    case VT_ERROR: return DISP_E_TYPEMISMATCH;
    default: return DISP_E_BADVARTYPE;
  }
}

}  // namespace

extern "C" {

void VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  pvarg->vt = VT_EMPTY;
  pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
  pvarg->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  VARTYPE vt = pvarg->vt;
  if (vt & VT_BYREF) {
    // The value belongs to someone else.
  } else if (vt & VT_ARRAY) {
    if (pvarg->parray)
      if (HRESULT hr = SafeArrayDestroy(pvarg->parray); FAILED(hr)) return hr;
  } else if (vt == VT_BSTR) {
    SysFreeString(pvarg->bstrVal);
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    if (pvarg->punkVal) pvarg->punkVal->Release();
  } else if (!plain_type(vt)) {
    return DISP_E_BADVARTYPE;
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return S_OK;
  VARIANT copy = *pvargSrc;  // shallow; the owned parts are duplicated below
  VARTYPE vt = copy.vt;
  if (vt & VT_BYREF) {
  } else if (vt & VT_ARRAY) {
    if (copy.parray)
      if (HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray); FAILED(hr)) return hr;
  } else if (vt == VT_BSTR) {
    if (copy.bstrVal &&
        !(copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal),
                                               SysStringByteLen(pvargSrc->bstrVal))))
      return E_OUTOFMEMORY;
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    if (copy.punkVal) copy.punkVal->AddRef();
  } else if (!plain_type(vt)) {
    return DISP_E_BADVARTYPE;
  }
  if (HRESULT hr = VariantClear(pvargDest); FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *pvargDest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  if (!pvarDest || !pvargSrc) return E_INVALIDARG;
  if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
  if (!pvargSrc->byref) return E_INVALIDARG;
  VARTYPE base = VARTYPE(pvargSrc->vt & ~VT_BYREF);
  VARIANT view;
  VariantInit(&view);
  if (base == VT_VARIANT) {
    const VARIANT* inner = pvargSrc->pvarVal;
    if (inner->vt == (VT_BYREF | VT_VARIANT)) return E_INVALIDARG;
    view = *inner;
  } else {
    view.vt = base;
    size_t size = value_size(base);
    if (size == 0) return DISP_E_BADVARTYPE;
    std::memcpy(&view.llVal, pvargSrc->byref, size);
  }
  // `view` borrows the value; VariantCopy makes the owned copy (and handles dest == source).
  VARIANT result;
  VariantInit(&result);
  if (HRESULT hr = VariantCopy(&result, &view); FAILED(hr)) return hr;
  if (HRESULT hr = VariantClear(pvarDest); FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *pvarDest = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  VARIANT source;
  VariantInit(&source);
  if (HRESULT hr = VariantCopyInd(&source, pvarSrc); FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = convert(source, wFlags, vt, result);
  VariantClear(&source);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  if (HRESULT cleared = VariantClear(pvargDest); FAILED(cleared)) {
    VariantClear(&result);
    return cleared;
  }
  *pvargDest = result;
  return S_OK;
}

// ---- SAFEARRAY ----

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  if (cDims != 1 || !rgsabound) return nullptr;
  ULONG size = element_size(vt);
  if (!size) return nullptr;
  auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
  if (!block) return nullptr;
  block->vt = vt;
  SAFEARRAY* psa = &block->sa;
  psa->cDims = 1;
  psa->fFeatures = features_of(vt);
  psa->cbElements = size;
  psa->rgsabound[0] = rgsabound[0];
  size_t count = rgsabound[0].cElements;
  psa->pvData = std::calloc(count ? count : 1, size);
  if (!psa->pvData) {
    std::free(block);
    return nullptr;
  }
  for (ULONG i = 0; vt == VT_VARIANT && i < count; ++i) VariantInit(static_cast<VARIANT*>(element_at(psa, i)));
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  ArrayBlock* block = block_of(psa);
  for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i) clear_element(block->vt, element_at(psa, i));
  std::free(psa->pvData);
  std::free(block);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  VARTYPE vt = block_of(psa)->vt;
  SAFEARRAY* copy = SafeArrayCreate(vt, 1, psa->rgsabound);
  if (!copy) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i) {
    clear_element(vt, element_at(copy, i));
    if (HRESULT hr = copy_element(vt, element_at(psa, i), element_at(copy, i), psa->cbElements); FAILED(hr)) {
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = block_of(psa)->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim != 1) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim != 1) return DISP_E_BADINDEX;
  *plUbound = LONG((long long)psa->rgsabound[0].lLbound + psa->rgsabound[0].cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !pv) return E_INVALIDARG;
  ULONG i;
  if (!index_of(psa, rgIndices, i)) return DISP_E_BADINDEX;
  return copy_element(block_of(psa)->vt, element_at(psa, i), pv, psa->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa) return E_INVALIDARG;
  ULONG i;
  if (!index_of(psa, rgIndices, i)) return DISP_E_BADINDEX;
  VARTYPE vt = block_of(psa)->vt;
  // BSTRs and interfaces come as the value itself, the rest as a pointer to it.
  const void* from = pv;
  if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH) from = &pv;
  else if (!pv) return E_INVALIDARG;
  alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)];
  if (HRESULT hr = copy_element(vt, from, fresh, psa->cbElements); FAILED(hr)) return hr;
  clear_element(vt, element_at(psa, i));
  std::memcpy(element_at(psa, i), fresh, psa->cbElements);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (!psa->cLocks) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  ++psa->cLocks;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

}  // extern "C"
