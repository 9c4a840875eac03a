#include "kobject.h"

#include <unordered_map>

namespace win {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = 0x100;
};

HandleTable& table() {
  static HandleTable* t = new HandleTable;  // lives until exit, also for late closers
  return *t;
}

}  // namespace

HANDLE add_handle(std::shared_ptr<KernelObject> object) {
  auto& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> find_handle(HANDLE handle) {
  auto& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool remove_handle(HANDLE handle) {
  std::shared_ptr<KernelObject> doomed;  // destroyed outside the table's lock
  auto& t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  doomed = std::move(it->second);
  t.objects.erase(it);
  return true;
}

std::mutex& wait_mutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::condition_variable& wait_cv() {
  static std::condition_variable* cv = new std::condition_variable;
  return *cv;
}

void notify_waiters() {
  std::lock_guard<std::mutex> guard(wait_mutex());
  wait_cv().notify_all();
}

}  // namespace win
