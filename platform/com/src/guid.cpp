// GUID text forms, new GUIDs and the task allocator.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "com/comdef.h"
#include "com_internal.h"

namespace com::detail {

std::string guid_text(REFGUID g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return buf;
}

namespace {
int hex_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
bool read_hex(std::u16string_view s, size_t at, size_t digits, uint32_t& out) {
  out = 0;
  for (size_t i = 0; i < digits; ++i) {
    int d = hex_digit(s[at + i]);
    if (d < 0) return false;
    out = (out << 4) | uint32_t(d);
  }
  return true;
}
}  // namespace

bool parse_guid(std::u16string_view s, GUID& g) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (s.size() != 38 || s[0] != u'{' || s[37] != u'}' || s[9] != u'-' || s[14] != u'-' || s[19] != u'-' ||
      s[24] != u'-')
    return false;
  uint32_t v;
  GUID r{};
  if (!read_hex(s, 1, 8, v)) return false;
  r.Data1 = v;
  if (!read_hex(s, 10, 4, v)) return false;
  r.Data2 = uint16_t(v);
  if (!read_hex(s, 15, 4, v)) return false;
  r.Data3 = uint16_t(v);
  static const size_t at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!read_hex(s, at[i], 2, v)) return false;
    r.Data4[i] = uint8_t(v);
  }
  g = r;
  return true;
}

std::u16string_view olestr_view(LPCOLESTR s) {
  return s ? std::u16string_view(s) : std::u16string_view();
}

LPOLESTR task_string(std::u16string_view s) {
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
  if (!p) return nullptr;
  std::memcpy(p, s.data(), s.size() * sizeof(OLECHAR));
  p[s.size()] = 0;
  return p;
}

}  // namespace com::detail

using namespace com::detail;

extern "C" {

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  std::string text = guid_text(rguid);
  if (!lpsz || cchMax < int(text.size()) + 1) return 0;
  for (size_t i = 0; i < text.size(); ++i) lpsz[i] = OLECHAR(text[i]);
  lpsz[text.size()] = 0;
  return int(text.size()) + 1;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  if (!lplpsz) return E_INVALIDARG;
  std::string text = guid_text(rclsid);
  *lplpsz = task_string(std::u16string(text.begin(), text.end()));
  return *lplpsz ? S_OK : E_OUTOFMEMORY;
}

HRESULT StringFromIID(REFIID riid, LPOLESTR* lplpsz) { return StringFromCLSID(riid, lplpsz); }

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
  if (!lpiid) return E_INVALIDARG;
  if (!lpsz) {
    *lpiid = GUID_NULL;
    return S_OK;
  }
  return parse_guid(lpsz, *lpiid) ? S_OK : E_INVALIDARG;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  if (!lpsz) {
    *pclsid = CLSID_NULL;
    return S_OK;
  }
  if (parse_guid(lpsz, *pclsid)) return S_OK;
  if (lpsz[0] == u'{') return CO_E_CLASSSTRING;
  return CLSIDFromProgID(lpsz, pclsid);
}

HRESULT CoCreateGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  try {
    std::random_device rd;
    uint32_t w[4];
    for (auto& x : w) x = rd();
    std::memcpy(pguid, w, sizeof w);
  } catch (...) {
    return E_FAIL;
  }
  pguid->Data3 = uint16_t((pguid->Data3 & 0x0FFF) | 0x4000);  // version 4
  pguid->Data4[0] = uint8_t((pguid->Data4[0] & 0x3F) | 0x80);  // variant
  return S_OK;
}

LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb ? cb : 1); }
void CoTaskMemFree(LPVOID pv) { std::free(pv); }

}  // extern "C"
