// CoInitialize per thread and the error info that goes with the thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "com/com.h"

namespace {

constexpr CLSID kUnknownClass = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};

HRESULT try_activate() {
  IUnknown* object = nullptr;
  return CoCreateInstance(kUnknownClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
}

struct Step {
  const char* call;
  HRESULT expected;
};

// Runs the calls in order on the calling thread; the activation probe tells whether COM is
// initialised (REGDB_E_CLASSNOTREG) or not (CO_E_NOTINITIALIZED).
void run(const std::vector<Step>& steps, const std::string& where) {
  int i = 0;
  for (const Step& s : steps) {
    std::string call = s.call;
    HRESULT hr = S_OK;
    if (call == "CoInitialize") hr = CoInitialize(nullptr);
    else if (call == "CoInitializeEx STA") hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    else if (call == "CoInitializeEx MTA") hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    else if (call == "OleInitialize") hr = OleInitialize(nullptr);
    else if (call == "CoUninitialize") CoUninitialize();
    else if (call == "OleUninitialize") OleUninitialize();
    else if (call == "activate") hr = try_activate();
    else FAIL() << "unknown step " << call;
    EXPECT_EQ(hr, s.expected) << where << ", step " << i << " (" << call << "): " << com::hresult_text(hr);
    ++i;
  }
}

const std::vector<Step> kNesting = {
    {"activate", CO_E_NOTINITIALIZED},
    {"CoInitialize", S_OK},
    {"CoInitializeEx STA", S_FALSE},
    {"CoInitializeEx MTA", RPC_E_CHANGED_MODE},  // not counted
    {"OleInitialize", S_FALSE},
    {"OleUninitialize", S_OK},
    {"CoUninitialize", S_OK},
    {"activate", REGDB_E_CLASSNOTREG},  // the first CoInitialize is still open
    {"CoUninitialize", S_OK},
    {"activate", CO_E_NOTINITIALIZED},
    {"CoUninitialize", S_OK},  // one too many: ignored
    {"CoInitializeEx MTA", S_OK},
    {"OleInitialize", RPC_E_CHANGED_MODE},
    {"CoInitialize", RPC_E_CHANGED_MODE},
    {"CoUninitialize", S_OK},
    {"activate", CO_E_NOTINITIALIZED},
};

TEST(Apartment, ResultsPerThreadOnTheMainThread) { run(kNesting, "main thread"); }

TEST(Apartment, EachThreadHasItsOwnApartment) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  std::thread([] { run(kNesting, "second thread, main in an STA"); }).join();
  std::thread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "another model than the main thread";
    CoUninitialize();
  }).join();
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE) << "the main thread kept its apartment";
  CoUninitialize();
  CoUninitialize();
}

TEST(Apartment, ScopedInitBalancesOnlyWhatItInitialised) {
  {
    com::ScopedInit outer;
    EXPECT_EQ(outer.result(), S_OK);
    {
      com::ScopedInit nested;
      EXPECT_EQ(nested.result(), S_FALSE);
      com::ScopedInit other(COINIT_MULTITHREADED);
      EXPECT_EQ(other.result(), RPC_E_CHANGED_MODE);
    }
    EXPECT_EQ(try_activate(), REGDB_E_CLASSNOTREG) << "the nested scopes must leave the outer one open";
  }
  EXPECT_EQ(try_activate(), CO_E_NOTINITIALIZED);
}

TEST(ErrorInfo, BelongsToTheThreadThatSetIt) {
  com::ScopedInit init;
  com::set_error_info(E_FAIL, "broken", "Test.Source");
  std::thread([] {
    IErrorInfo* info = reinterpret_cast<IErrorInfo*>(1);
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);
  }).join();
  com::Ptr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.out()), S_OK);
  com::Bstr source;
  info->GetSource(source.out());
  EXPECT_EQ(source.str(), "Test.Source");
}

TEST(ErrorInfo, LastUninitializeDropsIt) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  com::set_error_info(E_FAIL, "stale", "x");
  CoUninitialize();
  com::Ptr<IErrorInfo> info;
  EXPECT_EQ(GetErrorInfo(0, info.out()), S_FALSE);
}

}  // namespace
