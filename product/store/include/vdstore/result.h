// Results of the store's calls: a value, or a kind and a message that a person can read.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vdstore {

// What went wrong, for callers that map failures onto codes of their own.
enum class ErrorKind {
  None,
  NotFound,           // no such repository, view, element, version, attribute
  AlreadyExists,      // the name, tag or attribute is taken
  NotInView,          // the path lies in no view, or in no repository of its view
  NotElement,         // the path is view-private or missing
  NotCheckedOut,      // the operation needs a check-out in this view
  AlreadyCheckedOut,  // checked out in this view already
  ReservedElsewhere,  // another view holds the reserved check-out
  NotLatest,          // an unreserved check-out whose predecessor is no longer the latest
  Identical,          // check-in identical to its predecessor, not asked to go on
  NotMastered,        // the branch is mastered by another replica
  ParentNotCheckedOut,
  Invalid,            // a bad argument (tag, name, path)
  Io,                 // the host refused a file operation
  Corrupt,            // a store file could not be read back
};

class Status {
 public:
  Status() = default;
  static Status failure(ErrorKind kind, std::string message) { return Status(kind, std::move(message)); }
  bool ok() const { return kind_ == ErrorKind::None; }
  explicit operator bool() const { return ok(); }
  ErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }

 private:
  Status(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  ErrorKind kind_ = ErrorKind::None;
  std::string message_;
};

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Status failure) : status_(std::move(failure)) {}
  bool ok() const { return status_.ok(); }
  explicit operator bool() const { return ok(); }
  const Status& status() const { return status_; }
  ErrorKind kind() const { return status_.kind(); }
  const std::string& message() const { return status_.message(); }
  // Only when ok().
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace vdstore
