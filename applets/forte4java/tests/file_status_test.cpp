// The status worker over the real libraries and an installation, with a JNI environment without
// a VM: the codes, the exception text, and the message procedures given back after every call.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "FileStatusNative.h"
#include "JStringConverter.h"
#include "fake_jni.h"
#include "fixture.h"

extern "C" int libvdf4j_print_verid(void);

namespace {

// Marker procedures in force around a status call.
struct Procedures {
  std::array<imsg_proc_t, IMSG_NUM_PROCS> procs{};
  std::array<imsg_proc_t, IMSG_NUM_PROCS> before{};
  void* before_context = nullptr;
  std::string printed;
  // Kept at the indices a collector does not take, where it is called with the collector's context.
  static Procedures* current;
  static void proc(void*, const char* text) { current->printed += text; }
  Procedures() {
    current = this;
    imsg_get_redirect_procs(IMSG_NUM_PROCS, before.data(), &before_context);
    procs.fill(&proc);
    imsg_set_redirect_procs(procs.data(), IMSG_NUM_PROCS, this);
  }
  ~Procedures() {
    imsg_set_redirect_procs(before.data(), IMSG_NUM_PROCS, before_context);
    current = nullptr;
  }
  Procedures(const Procedures&) = delete;
  Procedures& operator=(const Procedures&) = delete;
  ::testing::AssertionResult in_force() const {
    std::array<imsg_proc_t, IMSG_NUM_PROCS> now{};
    void* context = nullptr;
    imsg_get_redirect_procs(IMSG_NUM_PROCS, now.data(), &context);
    if (now != procs || context != this) return ::testing::AssertionFailure() << "the procedures were not given back";
    return ::testing::AssertionSuccess();
  }
};

Procedures* Procedures::current = nullptr;

struct Row {
  const char* path;
  int code;
};

class FileStatus : public statelibs_test::PathsTest {};

TEST_F(FileStatus, CodesOfTheRepositoryStatesAndProceduresGivenBack) {
  const Row rows[] = {
      {"M:\\dev", 5},
      {"C:\\snap\\dev_sv", 5},
      {"M:\\dev\\src\\dir", 3},
      {"M:\\dev\\src\\dir\\a.c", 1},
      {"M:\\dev\\src\\dir\\b.c", 4},
      {"M:\\dev\\src\\dir\\d.c", 1},
      {"C:\\snap\\dev_sv\\src\\dir\\a.c", 1},
      {"C:\\snap\\dev_sv\\src\\dir\\f.c", 4},
      {"C:\\snap\\dev_sv\\src\\dir\\e.c", 6},
      {"M:\\dev\\src\\dir\\private.txt", 2},
      {"C:\\snap\\dev_sv\\src\\dir\\private.txt", 2},
      {"M:\\dev\\notes.txt", 2},
  };
  Procedures procedures;
  fakejni::Env jni;
  for (const Row& row : rows) {
    EXPECT_EQ(ResolveFileStatus(jni.get(), row.path), row.code) << row.path;
    EXPECT_EQ(jni.pending(), "") << row.path;
    EXPECT_TRUE(procedures.in_force()) << "after " << row.path;
  }
  EXPECT_EQ(procedures.printed, "") << "a status call printed through the procedures outside it";
}

TEST_F(FileStatus, NotAnObjectThrowsWithTheMessagesAndGivesTheProceduresBack) {
  Procedures procedures;
  fakejni::Env jni;
  EXPECT_EQ(ResolveFileStatus(jni.get(), "C:\\elsewhere\\x.txt"), -1);
  EXPECT_EQ(jni.pending(),
            "java/lang/Exception: Not a VOB object:\nUnable to resolve \"C:\\elsewhere\\x.txt\": it is not in a view.\n");
  EXPECT_TRUE(procedures.in_force());
  EXPECT_EQ(jni.live_references(), 0) << "local references left behind";
}

TEST_F(FileStatus, ExceptionClassMissingLeavesTheLookupFailurePending) {
  Procedures procedures;
  fakejni::Env jni;
  jni.missing_class = "java/lang/Exception";
  EXPECT_EQ(ResolveFileStatus(jni.get(), "C:\\elsewhere\\x.txt"), -1);
  EXPECT_EQ(jni.pending(), "java/lang/NoClassDefFoundError: java/lang/Exception");
  EXPECT_TRUE(procedures.in_force());
}

// No installation: the libraries give two messages, which the text carries newest first.
TEST(FileStatusWithoutProduct, MessagesNewestFirstPastTheFirstRoom) {
  Procedures procedures;
  fakejni::Env jni;
  const std::string path = "C:\\" + std::string(600, 'd') + "\\x.c";
  EXPECT_EQ(ResolveFileStatus(jni.get(), path.c_str()), -1);
  EXPECT_EQ(jni.pending(), "java/lang/Exception: Not a VOB object:\nUnable to resolve \"" + path +
                               "\": the repository could not be read.\nthe product is not installed\n");
  EXPECT_TRUE(procedures.in_force());
}

TEST(FileStatusNative, NullPathRaisesNullPointerExceptionWithoutResolving) {
  Procedures procedures;
  fakejni::Env jni;
  EXPECT_EQ(Java_com_tolvar_vandrel_forte4java_VdFileSystem_getFileStatus(jni.get(), nullptr, nullptr), -1);
  EXPECT_EQ(jni.pending(), "java/lang/NullPointerException: path");
  EXPECT_EQ(procedures.printed, "");
}

TEST(JStringConverterTest, JavaStringToNativeText) {
  for (const char* text : {"abc", "", "caf\xc3\xa9"}) {
    fakejni::Env jni;
    JStringConverter c(jni.get(), jni.make_string(text));
    ASSERT_NE(c.GetNativeString(), nullptr) << '"' << text << '"';
    EXPECT_STREQ(c.GetNativeString(), text);
    EXPECT_EQ(jni.live_references(), 0) << "local references left behind for \"" << text << '"';
  }
}

TEST(JStringConverterTest, NullStringOrPendingExceptionGivesNullAndCallsNothingElse) {
  fakejni::Env jni;
  {
    JStringConverter c(jni.get(), static_cast<jstring>(nullptr));
    EXPECT_EQ(c.GetNativeString(), nullptr);
    EXPECT_EQ(jni.pending(), "") << "a null string raised something";
  }
  const jstring s = jni.make_string("abc");
  jni.set_pending("java/lang/Error: earlier");
  jni.calls.clear();
  JStringConverter from_java(jni.get(), s);
  JStringConverter from_text(jni.get(), "abc");
  EXPECT_EQ(from_java.GetNativeString(), nullptr);
  EXPECT_EQ(from_text.GetJString(), nullptr);
  EXPECT_EQ(jni.calls, (std::vector<std::string>{"ExceptionCheck", "ExceptionCheck"}))
      << "a JNI function other than ExceptionCheck was called with an exception pending";
}

TEST(JStringConverterTest, NativeTextToJavaString) {
  fakejni::Env jni;
  JStringConverter c(jni.get(), "caf\xc3\xa9");
  EXPECT_EQ(c.GetNativeString(), nullptr);
  ASSERT_NE(c.GetJString(), nullptr);
  EXPECT_EQ(fakejni::Env::object(c.GetJString()).data, "caf\xc3\xa9");
  EXPECT_EQ(jni.live_references(), 1) << "only the string made is still referenced";
}

TEST(VersionBanner, LibraryPrintsItsOwnTexts) {
  Procedures procedures;
  const int rc = libvdf4j_print_verid();
  const std::string expected = "libvdf4j                          2004.07.10+ (Thu Mar 24 09:01:19  2005)\n";
  EXPECT_EQ(procedures.printed, expected);
  EXPECT_EQ(rc, static_cast<int>(expected.size()));
}

}  // namespace
