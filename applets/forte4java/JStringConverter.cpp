#include "JStringConverter.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Nothing more may be asked of the VM once an exception is pending.
bool Usable(JNIEnv* env) { return env && !env->ExceptionCheck() && env->EnsureLocalCapacity(2) >= 0; }

}  // namespace

JStringConverter::JStringConverter(JNIEnv* env, jstring string)
    : m_env(env), m_nativeString(nullptr), m_jstring(string) {
  if (!Usable(env) || !string) return;
  jclass stringClass = env->FindClass("java/lang/String");
  if (env->ExceptionCheck() || !stringClass) return;
  jmethodID getBytes = env->GetMethodID(stringClass, "getBytes", "()[B");
  env->DeleteLocalRef(stringClass);
  if (env->ExceptionCheck() || !getBytes) return;
  auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(string, getBytes));
  if (env->ExceptionCheck() || !bytes) return;
  const jsize n = env->GetArrayLength(bytes);
  if (char* buffer = new (std::nothrow) char[static_cast<size_t>(n) + 1]) {
    env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(buffer));
    if (env->ExceptionCheck()) {
      delete[] buffer;
    } else {
      buffer[n] = '\0';
      m_nativeString = buffer;
    }
  }
  env->DeleteLocalRef(bytes);
}

JStringConverter::JStringConverter(JNIEnv* env, const char* text)
    : m_env(env), m_nativeString(nullptr), m_jstring(nullptr) {
  if (!Usable(env) || !text) return;
  const size_t length = std::strlen(text);
  if (length > static_cast<size_t>(INT32_MAX)) return;
  const jsize n = static_cast<jsize>(length);
  jbyteArray bytes = env->NewByteArray(n);
  if (env->ExceptionCheck() || !bytes) return;
  env->SetByteArrayRegion(bytes, 0, n, reinterpret_cast<const jbyte*>(text));
  if (env->ExceptionCheck()) return;
  jclass stringClass = env->FindClass("java/lang/String");
  if (env->ExceptionCheck() || !stringClass) return;
  jmethodID init = env->GetMethodID(stringClass, "<init>", "([B)V");
  if (!env->ExceptionCheck() && init)
    m_jstring = static_cast<jstring>(env->NewObject(stringClass, init, bytes));
  if (!env->ExceptionCheck()) {
    env->DeleteLocalRef(stringClass);
    env->DeleteLocalRef(bytes);
  }
}

JStringConverter::~JStringConverter() {
  delete[] m_nativeString;
  m_nativeString = nullptr;
}
