// A test that registers the test server library by its own DllRegisterServer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "com/com.h"
#include "testserver/testserver.h"
#include "testsupport/machine_root.h"
#include "win/machine.h"
#include "win/winmodule.h"
#include "win/winreg.h"

class ServerTest : public testing::Test {
 protected:
  static std::string server_path() {
    return win::to_windows_path(testsupport::build_lib_dir() + "/libvdcom_testserver.so");
  }

  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    module_ = LoadLibraryA(server_path().c_str());
    ASSERT_NE(module_, nullptr) << "cannot load " << server_path() << ", error " << GetLastError();
    ASSERT_EQ(export_call("DllRegisterServer"), S_OK);
  }

  void TearDown() override {
    if (module_) {
      EXPECT_EQ(live_objects(), 0) << "objects of the server still alive: a reference count does not balance";
      FreeLibrary(module_);
    }
    CoUninitialize();
  }

  HRESULT export_call(const char* name) {
    FARPROC proc = GetProcAddress(module_, name);
    if (!proc) return E_FAIL;
    return reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(proc))();
  }

  long live_objects() {
    FARPROC proc = GetProcAddress(module_, "VdTestServerObjects");
    if (!proc) return -1;
    return reinterpret_cast<VdTestServerObjectsFn>(reinterpret_cast<void (*)()>(proc))();
  }

  static com::Ptr<IDispatch> create_widget(DWORD context = CLSCTX_INPROC_SERVER) {
    com::Ptr<IDispatch> widget;
    HRESULT hr = CoCreateInstance(CLSID_VdTestWidget, nullptr, context, IID_IDispatch, widget.out_void());
    EXPECT_EQ(hr, S_OK) << com::hresult_text(hr);
    return widget;
  }

  // A string value under HKEY_CLASSES_ROOT; "<missing>" when the key or value is not there.
  static std::string classes_value(const std::string& subkey, const char* name = "") {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    char buf[1024] = {};
    DWORD size = sizeof buf - 1, type = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(buf) : "<missing>";
  }

  static void set_classes_value(const std::string& subkey, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  static std::string clsid_key() { return "CLSID\\{6D1A2C40-8E11-4F7B-9C2D-3A5B7E9F0A11}"; }

  HMODULE module_ = nullptr;
};
