// The product's object model of the WKF change-management model: views, streams, projects,
// activities and Ravelle records, as objects.
//
// Every call returns SUM_OK (0) on success and one of the codes below on failure; a failure also
// prints an explanatory message through the message facility's error output (ks/imsg.h), which a
// SUM_ImsgRedirector alive on the stack collects instead.
//
// Streams, projects, activities and Ravelle records are the repository store's WKF model; a view
// that is attached to no stream is an ordinary view, without a current activity.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vob/vob.h"

#define SUM_EXPORT __attribute__((visibility("default")))

enum : int {
  SUM_OK = 0,
  SUM_E_NOT_FOUND = 1001,    // no such object (a view uuid or tag the store does not know)
  SUM_E_NO_ACTIVITY = 1002,  // the view has no current activity
  SUM_E_NULL_OBJECT = 1003,  // the call was made on a null object
  SUM_E_NOT_WKF = 1004,      // the view is not attached to a WKF stream
  SUM_E_STORE = 1005,        // the repository store could not be read
  SUM_E_INVALID = 1006,      // the store refused the change (an empty title, another stream's activity)
};

struct SumAccess;

class SUM_EXPORT SUM_String {
 public:
  SUM_String() = default;
  SUM_String(const char* text) : m_text(text ? text : "") {}
  explicit SUM_String(std::string text) : m_text(std::move(text)) {}
  const char* c_str() const { return m_text.c_str(); }
  operator const char*() const { return m_text.c_str(); }
  const std::string& str() const { return m_text; }
  int length() const { return static_cast<int>(m_text.size()); }
  bool is_empty() const { return m_text.empty(); }
  bool operator==(const SUM_String& other) const { return m_text == other.m_text; }
  bool operator!=(const SUM_String& other) const { return m_text != other.m_text; }

 private:
  std::string m_text;
};

// A list of objects; the count is read from the list object.
template <class T>
class SUM_List {
 public:
  int count() const { return static_cast<int>(m_items.size()); }
  // Only for 0 <= index < count().
  const T& operator[](int index) const { return m_items[static_cast<size_t>(index)]; }
  T& operator[](int index) { return m_items[static_cast<size_t>(index)]; }
  void append(const T& item) { m_items.push_back(item); }
  void clear() { m_items.clear(); }

 private:
  std::vector<T> m_items;
};

class SUM_EXPORT SUM_StringList : public SUM_List<SUM_String> {};
// Names of the record types of a Ravelle-bound project.
class SUM_EXPORT SUM_RVEntityDefNameList : public SUM_List<SUM_String> {};

// A uuid in its text form, 8-4-4-4-12 hex digits (compared without regard to case).
class SUM_EXPORT SUM_Uuid {
 public:
  SUM_Uuid() = default;
  explicit SUM_Uuid(const char* text) : m_text(text ? text : "") {}
  explicit SUM_Uuid(const std::string& text) : m_text(text) {}
  // From the 16 bytes that the product's other libraries hand out; the null uuid gives a null one.
  explicit SUM_Uuid(const tbs_uuid_t& uuid);
  const char* c_str() const { return m_text.c_str(); }
  bool is_null() const { return m_text.empty(); }
  bool operator==(const SUM_Uuid& other) const;
  bool operator!=(const SUM_Uuid& other) const { return !(*this == other); }

 private:
  std::string m_text;
};

class SUM_EXPORT SUM_OsUser {
 public:
  SUM_OsUser() = default;
  explicit SUM_OsUser(const char* name) : m_name(name ? name : "") {}
  // The user running the process, as the repository records it.
  static int current_user(SUM_OsUser& user);
  const char* name() const { return m_name.c_str(); }
  // Names compare without regard to case.
  bool operator==(const SUM_OsUser& other) const;
  bool operator!=(const SUM_OsUser& other) const { return !(*this == other); }

 private:
  std::string m_name;
};

class SUM_EXPORT SUM_Replica {
 public:
  SUM_Replica() = default;
  explicit SUM_Replica(const char* name) : m_name(name ? name : "") {}
  const char* name() const { return m_name.c_str(); }

 private:
  std::string m_name;
};

// A repository of the VOB library. The WKF model's objects belong to their project, which stands
// for their repository; the project's name is its tag.
class SUM_EXPORT SUM_Vob {
 public:
  int is_null() const { return m_uuid.empty() ? 1 : 0; }
  const char* tag() const { return m_tag.c_str(); }
  // The repository's handle in the VOB library, opened when it is not open; 0 for a null one.
  vob_handle_t handle() const;

 private:
  friend class SUM_VobObject;
  std::string m_tag;
  std::string m_uuid;
};

// An object of a repository, named by its uuid; null when it names nothing.
class SUM_EXPORT SUM_VobObject {
 public:
  SUM_VobObject() = default;
  virtual ~SUM_VobObject() = default;
  SUM_VobObject(const SUM_VobObject&) = default;
  SUM_VobObject& operator=(const SUM_VobObject&) = default;

  int is_null() const { return m_uuid.is_null() ? 1 : 0; }
  void set_null() { m_uuid = SUM_Uuid(); }
  const SUM_Uuid& uuid() const { return m_uuid; }
  int owner(SUM_OsUser& owner) const;
  int is_obsolete(int& obsolete) const;
  // local: nonzero when the local replica masters the object.
  int has_local_mastership(int& local, SUM_Replica& master, SUM_Replica& here) const;
  // The repository that holds the object; a null one, after a message, when there is none.
  SUM_Vob vob() const;
  // The object's identifier under its repository's handle; 0, after a message, when there is none.
  vob_oid_t dbid() const;
  // The same object (two null objects are the same).
  bool operator==(const SUM_VobObject& other) const { return m_uuid == other.m_uuid; }
  bool operator!=(const SUM_VobObject& other) const { return !(*this == other); }

 protected:
  friend struct SumAccess;
  // What the object is, for messages ("activity", "view"...).
  virtual const char* kind_name() const { return "object"; }
  // SUM_E_NULL_OBJECT with its message when the object is null, else SUM_OK.
  int check_not_null(const char* operation) const;
  SUM_Uuid m_uuid;
};

class SUM_EXPORT SUM_RVEntityID {
 public:
  SUM_RVEntityID() = default;
  int is_null() const { return m_id.empty() ? 1 : 0; }
  void set_null() { m_id.clear(); }
  // The record's name as Ravelle shows it ("RVACT00000042").
  int display_name(SUM_String& name) const;
  bool operator==(const SUM_RVEntityID& other) const { return m_id == other.m_id; }
  bool operator!=(const SUM_RVEntityID& other) const { return m_id != other.m_id; }

 private:
  friend struct SumAccess;
  std::string m_id;
};
class SUM_EXPORT SUM_RVEntityIDList : public SUM_List<SUM_RVEntityID> {};

class SUM_EXPORT SUM_Activity : public SUM_VobObject {
 public:
  int title(SUM_String& title) const;
  // The Ravelle record bound to the activity.
  int bound_rv_entity_id(SUM_RVEntityID& record, int flags) const;

 protected:
  const char* kind_name() const override { return "activity"; }
};
class SUM_EXPORT SUM_ActivityList : public SUM_List<SUM_Activity> {};

class SUM_EXPORT SUM_Project : public SUM_VobObject {
 protected:
  const char* kind_name() const override { return "project"; }
};

class SUM_EXPORT SUM_Stream : public SUM_VobObject {
 public:
  int activities(SUM_ActivityList& list) const;
  // id, comment and master may be null.
  int create_activity(const char* id, const char* title, const char* comment, const SUM_Replica* master,
                      SUM_Activity& activity) const;
  int project(SUM_Project& project) const;

 protected:
  const char* kind_name() const override { return "stream"; }
};

class SUM_EXPORT SUM_View : public SUM_VobObject {
 public:
  // The view of the uuid or tag; on failure the out view is null.
  static int construct_from_uuid(const SUM_Uuid& uuid, SUM_View& view);
  static int construct_from_tag(const char* tag, SUM_View& view);

  const char* tag() const { return m_tag.c_str(); }
  // attached: nonzero when the view is attached to a WKF stream.
  int is_sum_view(int& attached) const;
  // SUM_E_NO_ACTIVITY (the out activity null) when the view has no current activity.
  int current_activity(SUM_Activity& activity) const;
  int set_activity(const SUM_Activity& activity, const char* comment, int flags, int reserved) const;
  int stream(SUM_Stream& stream) const;
  // enabled: nonzero when the view's project is bound to Ravelle.
  int is_rv_enabled(int& enabled) const;

 protected:
  const char* kind_name() const override { return "view"; }

 private:
  friend struct SumAccess;
  std::string m_tag;
};

// While it lives, the product's messages (the facility's normal and error output) are collected
// here, in the order printed, instead of being printed. Redirectors nest: the innermost collects.
// Stack objects only; destroy them in the reverse order of their making.
class SUM_EXPORT SUM_ImsgRedirector {
 public:
  SUM_ImsgRedirector();
  ~SUM_ImsgRedirector();
  SUM_ImsgRedirector(const SUM_ImsgRedirector&) = delete;
  SUM_ImsgRedirector& operator=(const SUM_ImsgRedirector&) = delete;

  // False when the output could not be taken over (no memory): messages are then printed.
  bool is_collecting() const;
  int count() const;
  // The message at the index as printed (it may end with a line feed); null out of range.
  const char* message(int index) const;
  const char* operator[](int index) const { return message(index); }
  SUM_StringList GetMessages() const;
  // Every message appended as printed.
  SUM_String text() const;
  void clear();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
