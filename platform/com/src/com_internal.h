// Helpers shared by the sources of the COM library.
#pragma once

#include <string>
#include <string_view>

#include "com/oleauto.h"

namespace com::detail {

std::string guid_text(REFGUID g);
bool parse_guid(std::u16string_view text, GUID& g);
std::u16string_view olestr_view(LPCOLESTR s);
LPOLESTR task_string(std::u16string_view s);  // CoTaskMemAlloc'd copy

// The calling thread has called CoInitialize(Ex) and not yet balanced it.
bool thread_initialized();
// Drops the thread's error info (at its last CoUninitialize).
void clear_thread_error_info();

// A registry string value (REG_SZ / REG_EXPAND_SZ) under HKEY_CLASSES_ROOT; a Windows error code.
LONG read_classes_string(const std::string& subkey, const char* value, std::string& out);

// The class object of the file-system object that comes with the system.
HRESULT filesystemobject_class_object(REFIID riid, void** ppv) noexcept;

}  // namespace com::detail
