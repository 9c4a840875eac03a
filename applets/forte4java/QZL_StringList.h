// The list of strings that the message collector keeps: a handle owning one heap collection of
// string handles. Copies of the list share the string bodies.
#pragma once

#include <cstdint>

#include "KZ_TDynamicCollection.h"
#include "QZL_String.h"

class QZL_StringList {
 public:
  using Collection = KZ_TDynamicCollection<QZL_HandleBase, KZ_CUnmanaged>;

  explicit QZL_StringList(uint32_t chunk_size);
  QZL_StringList(const QZL_StringList& other);
  ~QZL_StringList();
  // Replaces the collection with a copy of the other's (bodies shared, their counts raised).
  QZL_StringList& operator=(const QZL_StringList& other);

  Collection* operator->() { return m_collection; }
  const Collection* operator->() const { return m_collection; }
  Collection& operator*() { return *m_collection; }
  const Collection& operator*() const { return *m_collection; }

  uint32_t Length() const { return m_collection->Length(); }
  // The string at the index (shares its body); index below Length.
  QZL_String StringAt(uint32_t index) const { return QZL_String((*m_collection)[index]); }

 private:
  Collection* m_collection;
};

// Cursor over a list: starts at index 0, or is done at once for an empty list.
class QZL_StringListIterator {
 public:
  explicit QZL_StringListIterator(const QZL_StringList& list)
      : m_list(&list), m_index(list.Length() != 0 ? 0 : -1) {}

  bool IsDone() const { return m_index < 0 || static_cast<uint32_t>(m_index) >= m_list->Length(); }
  // Null when done.
  const QZL_HandleBase* CurrentItem() const { return IsDone() ? nullptr : &(**m_list)[m_index]; }
  void Next() { ++m_index; }
  QZL_StringListIterator& operator++() {
    Next();
    return *this;
  }
  int32_t Index() const { return m_index; }

 private:
  const QZL_StringList* m_list;
  int32_t m_index;
};
