// Converts between Java strings and native text through the Java String class itself, so the
// bytes are those of the VM's default charset.
#pragma once

#include <jni.h>

class JStringConverter {
 public:
  // Native text of the Java string; null (and whatever exception a failed JNI call left pending)
  // when env or the string is null, an exception is already pending, or a JNI call fails.
  JStringConverter(JNIEnv* env, jstring string);
  // A Java string made from the text with String(byte[]); the native text stays null.
  JStringConverter(JNIEnv* env, const char* text);
  ~JStringConverter();

  JStringConverter() = delete;
  JStringConverter(const JStringConverter&) = delete;
  JStringConverter& operator=(const JStringConverter&) = delete;

  const char* GetNativeString() const { return m_nativeString; }
  operator const char*() const { return m_nativeString; }
  jstring GetJString() const { return m_jstring; }

 private:
  JNIEnv* m_env;
  char* m_nativeString;
  jstring m_jstring;
};
