// Error objects and the per-thread error info.
#include <cstdio>
#include <new>
#include <string>

#include "com/object.h"
#include "com/variant.h"
#include "com_internal.h"
#include "win/machine.h"

namespace {

class ErrorInfo final : public com::Implements<IErrorInfo, ICreateErrorInfo> {
 public:
  HRESULT GetGUID(GUID* pGUID) override {
    if (!pGUID) return E_INVALIDARG;
    *pGUID = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* out) override { return give(source_, out); }
  HRESULT GetDescription(BSTR* out) override { return give(description_, out); }
  HRESULT GetHelpFile(BSTR* out) override { return give(help_file_, out); }
  HRESULT GetHelpContext(DWORD* out) override {
    if (!out) return E_INVALIDARG;
    *out = help_context_;
    return S_OK;
  }
  HRESULT SetGUID(REFGUID rguid) override {
    guid_ = rguid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR s) override { return take(source_, s); }
  HRESULT SetDescription(LPOLESTR s) override { return take(description_, s); }
  HRESULT SetHelpFile(LPOLESTR s) override { return take(help_file_, s); }
  HRESULT SetHelpContext(DWORD c) override {
    help_context_ = c;
    return S_OK;
  }

 private:
  static HRESULT give(const std::u16string& s, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = SysAllocStringLen(s.data(), UINT(s.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT take(std::u16string& field, LPOLESTR s) {
    try {
      field = com::detail::olestr_view(s);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  GUID guid_ = GUID_NULL;
  std::u16string source_, description_, help_file_;
  DWORD help_context_ = 0;
};

thread_local com::Ptr<IErrorInfo> t_error_info;

}  // namespace

namespace com::detail {
void clear_thread_error_info() { t_error_info.reset(); }
}  // namespace com::detail

extern "C" {

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  *pperrinfo = nullptr;
  auto* info = new (std::nothrow) ErrorInfo;
  if (!info) return E_OUTOFMEMORY;
  *pperrinfo = info;  // the new object's own reference goes to the caller
  return S_OK;
}

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  t_error_info = com::Ptr<IErrorInfo>(perrinfo);
  return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  if (dwReserved != 0 || !pperrinfo) return E_INVALIDARG;
  *pperrinfo = t_error_info.detach();
  return *pperrinfo ? S_OK : S_FALSE;
}

}  // extern "C"

namespace com {

std::string hresult_text(HRESULT hr) {
  switch (hr) {
    case S_OK: return "The operation completed successfully.";
    case E_NOTIMPL: return "Not implemented.";
    case E_NOINTERFACE: return "No such interface supported.";
    case E_POINTER: return "Invalid pointer.";
    case E_ABORT: return "Operation aborted.";
    case E_FAIL: return "Unspecified error.";
    case E_UNEXPECTED: return "Catastrophic failure.";
    case E_ACCESSDENIED: return "Access is denied.";
    case E_HANDLE: return "The handle is invalid.";
    case E_OUTOFMEMORY: return "Not enough memory resources are available to complete this operation.";
    case E_INVALIDARG: return "The parameter is incorrect.";
    case CLASS_E_NOAGGREGATION: return "Class does not support aggregation.";
    case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class.";
    case REGDB_E_READREGDB: return "Could not read key from registry.";
    case REGDB_E_WRITEREGDB: return "Could not write key to registry.";
    case REGDB_E_CLASSNOTREG: return "Class not registered.";
    case CO_E_NOTINITIALIZED: return "CoInitialize has not been called.";
    case CO_E_CLASSSTRING: return "Invalid class string.";
    case CO_E_DLLNOTFOUND: return "DLL for class not found.";
    case CO_E_ERRORINDLL: return "Error in the DLL.";
    case RPC_E_CHANGED_MODE: return "Cannot change thread mode after it is set.";
    case DISP_E_UNKNOWNINTERFACE: return "Unknown interface.";
    case DISP_E_MEMBERNOTFOUND: return "Member not found.";
    case DISP_E_PARAMNOTFOUND: return "Parameter not found.";
    case DISP_E_TYPEMISMATCH: return "Type mismatch.";
    case DISP_E_UNKNOWNNAME: return "Unknown name.";
    case DISP_E_NONAMEDARGS: return "No named arguments.";
    case DISP_E_BADVARTYPE: return "Bad variable type.";
    case DISP_E_EXCEPTION: return "Exception occurred.";
    case DISP_E_OVERFLOW: return "Out of present range.";
    case DISP_E_BADINDEX: return "Invalid index.";
    case DISP_E_ARRAYISLOCKED: return "Memory is locked.";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters.";
    case DISP_E_PARAMNOTOPTIONAL: return "Parameter not optional.";
    default: break;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "Error 0x%08X", unsigned(hr));
  return buf;
}

namespace {
std::string error_what(HRESULT number, const std::string& description, const std::string& source) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", unsigned(number));
  std::string text = source.empty() ? std::string() : source + ": ";
  text += description.empty() ? hresult_text(number) : description;
  return text + " (" + code + ")";
}
}  // namespace

Error::Error(HRESULT number, std::string description, std::string source)
    : std::runtime_error(error_what(number, description, source)),
      number_(number),
      description_(description.empty() ? hresult_text(number) : std::move(description)),
      source_(std::move(source)) {}

void check(HRESULT hr) {
  if (FAILED(hr)) throw Error(hr);
}

Error error_from_call(HRESULT hr, IUnknown* object, REFIID iid) {
  if (object) {
    Ptr<ISupportErrorInfo> support;
    if (SUCCEEDED(object->QueryInterface(ISupportErrorInfo::iid, support.out_void())) &&
        support->InterfaceSupportsErrorInfo(iid) == S_OK) {
      Ptr<IErrorInfo> info;
      if (GetErrorInfo(0, info.out()) == S_OK && info) {
        Bstr description, source;
        info->GetDescription(description.out());
        info->GetSource(source.out());
        return Error(hr, description.str(), source.str());
      }
    }
  }
  return Error(hr);
}

HRESULT set_error_info(HRESULT hr, std::string_view description, std::string_view source, REFGUID iid) noexcept {
  try {
    Ptr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.out()))) return hr;
    std::u16string d = win::utf8_to_utf16(description), s = win::utf8_to_utf16(source);
    create->SetGUID(iid);
    create->SetDescription(d.data());
    create->SetSource(s.data());
    if (Ptr<IErrorInfo> info = create.as<IErrorInfo>()) SetErrorInfo(0, info.get());
  } catch (...) {
    // Out of memory: the failure itself still goes back.
  }
  return hr;
}

}  // namespace com
