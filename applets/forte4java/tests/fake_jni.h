// A JNI environment without a VM, for the tests and benchmark of the natives' C++ side: strings,
// byte arrays, classes and throwables as plain objects, each call recorded by name. Functions
// that no native of this library calls are left null.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace fakejni {

struct Object {
  enum Kind { Class, Bytes, String, Throwable } kind;
  std::string data;  // class name, bytes, string bytes, or throwable class + ": " + message
  bool deleted = false;
};

class Env {
 public:
  Env() {
    current() = this;
    table_.FindClass = &FindClass;
    table_.GetMethodID = &GetMethodID;
    table_.ThrowNew = &ThrowNew;
    table_.Throw = &Throw;
    table_.ExceptionCheck = &ExceptionCheck;
    table_.EnsureLocalCapacity = &EnsureLocalCapacity;
    table_.DeleteLocalRef = &DeleteLocalRef;
    table_.NewByteArray = &NewByteArray;
    table_.SetByteArrayRegion = &SetByteArrayRegion;
    table_.GetByteArrayRegion = &GetByteArrayRegion;
    table_.GetArrayLength = &GetArrayLength;
    // jni.h's C++ members call the va_list forms.
    table_.NewObjectV = &NewObjectV;
    table_.CallObjectMethodV = &CallObjectMethodV;
    env_.functions = &table_;
  }
  ~Env() { current() = nullptr; }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  JNIEnv* get() { return &env_; }
  jstring make_string(const std::string& bytes) { return reinterpret_cast<jstring>(add(Object::String, bytes)); }
  static const Object& object(jobject o) { return *reinterpret_cast<Object*>(o); }

  // The pending throwable as "<class>: <message>", or empty.
  std::string pending() const { return pending_ ? pending_->data : std::string(); }
  void set_pending(const std::string& throwable) { pending_ = add(Object::Throwable, throwable); }
  void clear_pending() { pending_ = nullptr; }
  // FindClass of this name fails with NoClassDefFoundError.
  std::string missing_class;
  std::vector<std::string> calls;
  // Objects made and not deleted (the natives' local references still held).
  int live_references() const {
    int n = 0;
    for (const auto& o : objects_)
      if (!o.deleted && o.kind != Object::Throwable) ++n;
    return n - given_;
  }

 private:
  static Env*& current() {
    static Env* env = nullptr;
    return env;
  }
  static Env& self(JNIEnv*) { return *current(); }
  Object* add(Object::Kind kind, const std::string& data) {
    objects_.push_back({kind, data});
    if (kind == Object::String && !in_call_) ++given_;
    return &objects_.back();
  }
  struct InCall {
    Env& env;
    InCall(Env& e, const char* name) : env(e) {
      env.calls.emplace_back(name);
      env.in_call_ = true;
    }
    ~InCall() { env.in_call_ = false; }
  };

  static jclass JNICALL FindClass(JNIEnv* e, const char* name) {
    Env& s = self(e);
    InCall c(s, "FindClass");
    if (s.missing_class == name) {
      s.pending_ = s.add(Object::Throwable, std::string("java/lang/NoClassDefFoundError: ") + name);
      return nullptr;
    }
    return reinterpret_cast<jclass>(s.add(Object::Class, name));
  }
  static jmethodID JNICALL GetMethodID(JNIEnv* e, jclass, const char* name, const char* sig) {
    Env& s = self(e);
    InCall c(s, "GetMethodID");
    return reinterpret_cast<jmethodID>(const_cast<char*>(s.methods_.insert(std::string(name) + sig).first->c_str()));
  }
  static jint JNICALL ThrowNew(JNIEnv* e, jclass type, const char* text) {
    Env& s = self(e);
    InCall c(s, "ThrowNew");
    s.pending_ = s.add(Object::Throwable, object(type).data + ": " + text);
    return 0;
  }
  static jint JNICALL Throw(JNIEnv* e, jthrowable t) {
    Env& s = self(e);
    InCall c(s, "Throw");
    s.pending_ = reinterpret_cast<Object*>(t);
    return 0;
  }
  static jboolean JNICALL ExceptionCheck(JNIEnv* e) {
    Env& s = self(e);
    s.calls.emplace_back("ExceptionCheck");
    return s.pending_ ? JNI_TRUE : JNI_FALSE;
  }
  static jint JNICALL EnsureLocalCapacity(JNIEnv* e, jint) {
    InCall c(self(e), "EnsureLocalCapacity");
    return 0;
  }
  static void JNICALL DeleteLocalRef(JNIEnv* e, jobject o) {
    InCall c(self(e), "DeleteLocalRef");
    if (o) reinterpret_cast<Object*>(o)->deleted = true;
  }
  static jbyteArray JNICALL NewByteArray(JNIEnv* e, jsize n) {
    Env& s = self(e);
    InCall c(s, "NewByteArray");
    return reinterpret_cast<jbyteArray>(s.add(Object::Bytes, std::string(static_cast<size_t>(n), '\0')));
  }
  static void JNICALL SetByteArrayRegion(JNIEnv* e, jbyteArray a, jsize start, jsize n, const jbyte* buf) {
    InCall c(self(e), "SetByteArrayRegion");
    std::memcpy(&reinterpret_cast<Object*>(a)->data[static_cast<size_t>(start)], buf, static_cast<size_t>(n));
  }
  static void JNICALL GetByteArrayRegion(JNIEnv* e, jbyteArray a, jsize start, jsize n, jbyte* buf) {
    InCall c(self(e), "GetByteArrayRegion");
    std::memcpy(buf, object(a).data.data() + start, static_cast<size_t>(n));
  }
  static jsize JNICALL GetArrayLength(JNIEnv* e, jarray a) {
    InCall c(self(e), "GetArrayLength");
    return static_cast<jsize>(object(a).data.size());
  }
  // String(byte[]) and Exception(String).
  static jobject JNICALL NewObjectV(JNIEnv* e, jclass type, jmethodID, va_list args) {
    Env& s = self(e);
    InCall c(s, "NewObject");
    jobject arg = va_arg(args, jobject);
    if (object(type).data == "java/lang/String") return reinterpret_cast<jobject>(s.add(Object::String, object(arg).data));
    return reinterpret_cast<jobject>(s.add(Object::Throwable, object(type).data + ": " + object(arg).data));
  }
  // String.getBytes().
  static jobject JNICALL CallObjectMethodV(JNIEnv* e, jobject target, jmethodID, va_list) {
    Env& s = self(e);
    InCall c(s, "CallObjectMethod");
    return reinterpret_cast<jobject>(s.add(Object::Bytes, object(target).data));
  }

  JNINativeInterface_ table_{};
  JNIEnv env_{};
  std::deque<Object> objects_;
  std::set<std::string> methods_;
  Object* pending_ = nullptr;
  bool in_call_ = false;
  int given_ = 0;
};

}  // namespace fakejni
