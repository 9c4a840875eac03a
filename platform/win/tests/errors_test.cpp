// GetLastError codes and the texts FormatMessage gives for them.
#include <gtest/gtest.h>

#include <string>

#include "windows.h"

namespace {

std::string system_text(DWORD code) {
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                           sizeof buf, nullptr);
  return n ? std::string(buf, n) : std::string();
}

TEST(Errors, FailedCallsGiveTheirCodeAndText) {
  EXPECT_EQ(GetFileAttributesA("C:\\nothing.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(system_text(GetLastError()), "The system cannot find the file specified.\r\n");
  EXPECT_FALSE(MoveFileA("C:\\nothing.txt", "C:\\b.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(system_text(ERROR_ACCESS_DENIED), "Access is denied.\r\n");
  EXPECT_EQ(system_text(ERROR_INVALID_MSGBOX_STYLE), "Invalid message box style.\r\n");
}

TEST(Errors, AllocatedBufferAndUnknownCodes) {
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                           ERROR_ALREADY_EXISTS, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  ASSERT_GT(n, 0u);
  EXPECT_STREQ(text, "Cannot create a file when that file already exists.\r\n");
  LocalFree(text);
  EXPECT_EQ(system_text(99999), "") << "an unknown code has no text";
  char small[4];
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small, sizeof small, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Errors, LastErrorIsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD seen = 1;
  HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
    *static_cast<DWORD*>(p) = GetLastError();
    return 0;
  }, &seen, 0, nullptr);
  ASSERT_NE(t, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
