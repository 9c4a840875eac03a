// What the two test libraries offer to the tests (C++ calls, reached through one C export).
#pragma once

#include <functional>

#include <afxwin.h>

struct TestModApi {
  AFX_MODULE_STATE* (*static_state)();
  // LoadString with the library's state made current for the call.
  CString (*load_inside)(UINT id);
  // Runs fn with the library's state current (fn may throw through it).
  void (*run_inside)(const std::function<void()>& fn);
  // Dialog 100 of the library shown with its state current; its edit 1000 exchanges `text`.
  INT_PTR (*show_dialog)(CString& text);
  CWinApp* (*app)();
};

// Each library exports this; the test finds it with GetProcAddress.
extern "C" typedef const TestModApi* (*TestModApiFn)();
