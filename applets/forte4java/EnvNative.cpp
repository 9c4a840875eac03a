// VdAction.getNativeEnvp: the process environment as NAME=value strings.
#include <jni.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "windows.h"

namespace {

struct EnvironmentBlock {
  void operator()(char* block) const { FreeEnvironmentStringsA(block); }
};

void ThrowOutOfMemory(JNIEnv* env, const char* text) {
  if (env->ExceptionCheck()) return;
  jclass error = env->FindClass("java/lang/OutOfMemoryError");
  if (error) env->ThrowNew(error, text);
}

// A Java string decoded from the entry's bytes by String(byte[]), so bytes that are not modified
// UTF-8 never reach the VM as such. Null with an exception pending on failure.
jstring EntryString(JNIEnv* env, jclass stringClass, jmethodID init, const char* entry, size_t length) {
  jbyteArray bytes = env->NewByteArray(static_cast<jsize>(length));
  if (!bytes) return nullptr;
  env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(length), reinterpret_cast<const jbyte*>(entry));
  jstring string = nullptr;
  if (!env->ExceptionCheck()) string = static_cast<jstring>(env->NewObject(stringClass, init, bytes));
  env->DeleteLocalRef(bytes);
  return env->ExceptionCheck() ? nullptr : string;
}

jobjectArray NativeEnvp(JNIEnv* env) {
  std::unique_ptr<char, EnvironmentBlock> block(GetEnvironmentStrings());
  if (!block) {
    ThrowOutOfMemory(env, "the process environment cannot be read");
    return nullptr;
  }
  jsize count = 0;
  for (const char* p = block.get(); *p; p += std::strlen(p) + 1) {
    if (count == INT32_MAX) {
      ThrowOutOfMemory(env, "the process environment has too many entries");
      return nullptr;
    }
    ++count;
  }
  jclass stringClass = env->FindClass("java/lang/String");
  if (!stringClass) return nullptr;
  jmethodID init = env->GetMethodID(stringClass, "<init>", "([B)V");
  if (!init) return nullptr;
  jobjectArray array = env->NewObjectArray(count, stringClass, nullptr);
  if (!array) return nullptr;
  jsize index = 0;
  for (const char* p = block.get(); *p; ++index) {
    const size_t length = std::strlen(p);
    jstring entry = length <= static_cast<size_t>(INT32_MAX) ? EntryString(env, stringClass, init, p, length) : nullptr;
    if (!entry) {
      ThrowOutOfMemory(env, "an environment entry cannot be made a Java string");
      env->DeleteLocalRef(array);
      return nullptr;
    }
    env->SetObjectArrayElement(array, index, entry);
    env->DeleteLocalRef(entry);
    if (env->ExceptionCheck()) {
      env->DeleteLocalRef(array);
      return nullptr;
    }
    p += length + 1;
  }
  env->DeleteLocalRef(stringClass);
  return array;
}

}  // namespace

extern "C" JNIEXPORT jobjectArray JNICALL Java_com_tolvar_vandrel_forte4java_VdAction_getNativeEnvp(JNIEnv* env,
                                                                                                   jobject) {
  try {
    return NativeEnvp(env);
  } catch (...) {
    ThrowOutOfMemory(env, "no memory for the process environment");
    return nullptr;
  }
}
