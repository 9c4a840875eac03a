#include "FileStatusNative.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "JStringConverter.h"
#include "QZL_ImsgCollector.h"
#include "cmd/cmd.h"
#include "ks/imsg.h"
#include "ulmora/states.h"
#include "vob/vob.h"

// The worker reads four fields of the command library's resolved-object record.
static_assert(sizeof(cmd_catobj_t) == 2476);
static_assert(offsetof(cmd_catobj_t, kind) == 2308);
static_assert(offsetof(cmd_catobj_t, vob) == 2312);
static_assert(offsetof(cmd_catobj_t, version_id) == 2336);
static_assert(offsetof(cmd_catobj_t, branch) == 2340);

namespace {

const char kNotAVob[] = "Not a VOB object:\n";

// One status call at a time: the collector swaps the process's message procedures, and two
// overlapping calls would restore each other's out of order.
std::mutex g_statusMutex;
const char* g_appName = nullptr;

void ThrowNamed(JNIEnv* env, const char* className, const char* text) {
  if (env->ExceptionCheck()) return;
  jclass type = env->FindClass(className);
  if (type) env->ThrowNew(type, text);
}

// "Not a VOB object:\n" and the collected messages, newest first, each whole.
std::string NotAVobText(const QZL_ImsgCollector& collector) {
  std::string text;
  size_t capacity = sizeof kNotAVob - 1 + 256;
  text.reserve(capacity + 1);
  text = kNotAVob;
  QZL_StringList messages(32);
  collector.GetMessages(messages);
  for (QZL_StringListIterator it(messages); !it.IsDone(); it.Next()) {
    const QZL_String message(*it.CurrentItem());
    const size_t length = text.size() + message.Length();
    if (length >= capacity) {
      capacity = length + 256;
      text.reserve(capacity + 1);
    }
    text.append(message.Text(), message.Length());
  }
  return text;
}

int CheckedOutStatus(const cmd_catobj_t& record, int notCheckedOut) {
  int checkedOut = 0;
  if (vob_ver_is_checked_out(record.vob, record.version_id, &checkedOut) == 0 && checkedOut) return 4;
  return notCheckedOut;
}

}  // namespace

// The text is bytes of the default charset (paths, messages), not modified UTF-8: the exception's
// message is made with String(byte[]), as ThrowNew would garble or cut such text.
int ThrowJavaException(JNIEnv* env, const char* text) {
  jclass type = env->FindClass("java/lang/Exception");
  if (!type) return -1;
  jmethodID init = env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V");
  if (!init) return -1;
  JStringConverter message(env, text);
  if (!message.GetJString()) {
    if (!env->ExceptionCheck()) ThrowNamed(env, "java/lang/OutOfMemoryError", "no memory for an exception text");
    return -1;
  }
  auto exception = static_cast<jthrowable>(env->NewObject(type, init, message.GetJString()));
  if (exception) {
    env->Throw(exception);
    env->DeleteLocalRef(exception);
  }
  env->DeleteLocalRef(message.GetJString());
  env->DeleteLocalRef(type);
  return -1;
}

int ResolveFileStatus(JNIEnv* env, const char* path) {
  std::lock_guard<std::mutex> serialised(g_statusMutex);
  if (!g_appName) {
    g_appName = "vdf4j";
    imsg_set_app_name(g_appName);
  }
  QZL_ImsgCollector collector;
  cmd_catobj_t record;
  if (cmd_resolve_catobj(path, 1, 0, 3, 0, &record) != 0) {
    const std::string text = NotAVobText(collector);
    return ThrowJavaException(env, text.c_str());
  }
  namespace object = ulmora::object;
  switch (record.kind) {
    case object::kViewObject:
      return 5;
    case object::kDynamicPrivate:
    case object::kSnapshotPrivate:
    case object::kOutsideVob:
      return 2;
    case object::kWorkspaceObject: {
      collector.Reset();
      int32_t modified = 0;
      int32_t loaded = 0;
      if (cmd_resolve_ws_obj(path, &modified, &loaded, &record.vob, &record.version_id, &record.branch, &record.kind,
                             0, 0) == 0 &&
          modified)
        return 6;
      return 0;
    }
    case object::kDirectoryVersion:
      collector.Reset();
      return CheckedOutStatus(record, 3);
    case object::kFileVersion:
    case object::kSnapshotFileVersion:
      collector.Reset();
      return CheckedOutStatus(record, 1);
    default: {
      char unexpected[256];
      std::snprintf(unexpected, sizeof unexpected, "Unexpected object type, %d, from cmd_resolve_catobj",
                    static_cast<int>(record.kind));
      ThrowJavaException(env, unexpected);
      collector.Reset();
      return CheckedOutStatus(record, 1);
    }
  }
}

extern "C" JNIEXPORT jint JNICALL Java_com_tolvar_vandrel_forte4java_VdFileSystem_getFileStatus(JNIEnv* env, jobject,
                                                                                               jstring path) {
  try {
    if (!path) {
      ThrowNamed(env, "java/lang/NullPointerException", "path");
      return -1;
    }
    JStringConverter converter(env, path);
    if (!converter.GetNativeString()) {
      ThrowNamed(env, "java/lang/OutOfMemoryError", "no memory for the path");
      return -1;
    }
    return ResolveFileStatus(env, converter.GetNativeString());
  } catch (const std::bad_alloc&) {
    ThrowNamed(env, "java/lang/OutOfMemoryError", "no memory for the status of the path");
  } catch (...) {
    ThrowNamed(env, "java/lang/Error", "the status of the path could not be had");
  }
  return -1;
}
