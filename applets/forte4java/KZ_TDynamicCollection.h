// The class library's indexed container: a circular array that grows and shrinks by whole chunks.
// Insertion and removal at either end move nothing; inside, only one side of the point moves.
// No operation checks its arguments: indices are below Length, Remove/First/Last need an element,
// and the chunk size is at least 1 and changes only while the collection is empty.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

// Storage manager: plain heap memory for a number of slots. The collection makes and ends the
// slots' elements itself, so that growing moves each element once and ends nothing twice.
struct KZ_CUnmanaged {
  template <class T>
  static T* AllocateArray(uint32_t count) {
    return static_cast<T*>(::operator new(sizeof(T) * count));
  }
  template <class T>
  static void FreeArray(T* items) {
    ::operator delete(items);
  }
};

template <class T>
class KZ_TCollection {
 public:
  virtual ~KZ_TCollection() = default;

  // Purge, then Add of each of the other's elements in order.
  virtual KZ_TCollection& operator=(const KZ_TCollection& other) {
    if (this != &other) {
      Lock();
      Purge();
      const uint32_t n = other.Cardinality();
      for (uint32_t i = 0; i < n; ++i) Add(other.ItemAt(i));
      Unlock();
    }
    return *this;
  }
  virtual bool operator==(const KZ_TCollection& other) const {
    if (this == &other) return true;
    Lock();
    bool equal = Cardinality() == other.Cardinality();
    for (uint32_t i = 0; equal && i < Cardinality(); ++i) equal = ItemAt(i) == other.ItemAt(i);
    Unlock();
    return equal;
  }
  virtual T& operator[](uint32_t index) = 0;
  virtual const T& operator[](uint32_t index) const = 0;
  virtual void RemoveAll() = 0;
  // The item takes the index (it goes before the element now there).
  virtual void Insert(const T& item, uint32_t index) = 0;
  virtual void Insert(const T& item) = 0;
  // The item goes after the element at the index.
  virtual void Append(const T& item, uint32_t index) = 0;
  virtual void Append(const T& item) = 0;
  virtual void Remove(uint32_t index) = 0;
  virtual void Replace(uint32_t index, const T& item) = 0;
  virtual uint32_t Length() const = 0;
  virtual bool IsEmpty() const = 0;
  virtual T& First() = 0;
  virtual const T& First() const = 0;
  virtual T& Last() = 0;
  virtual const T& Last() const = 0;
  // Index of the first equal element, else all bits set.
  virtual uint32_t Location(const T& item) const = 0;
  virtual void Purge() = 0;
  virtual void Add(const T& item) = 0;
  virtual uint32_t Cardinality() const = 0;
  virtual const T& ItemAt(uint32_t index) const = 0;
  virtual void Lock() const {}
  virtual void Unlock() const {}

 protected:
  KZ_TCollection() = default;
  KZ_TCollection(const KZ_TCollection&) = default;
};

template <class T, class M = KZ_CUnmanaged>
class KZ_TDynamicCollection : public KZ_TCollection<T> {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  explicit KZ_TDynamicCollection(uint32_t chunk_size) : m_chunkSize(chunk_size) {}
  KZ_TDynamicCollection(const KZ_TDynamicCollection& other) : KZ_TCollection<T>(), m_chunkSize(other.m_chunkSize) {
    CopyPacked(other);
  }
  ~KZ_TDynamicCollection() override { FreeStorage(m_items, m_slots); }

  KZ_TCollection<T>& operator=(const KZ_TCollection<T>& other) override {
    return KZ_TCollection<T>::operator=(other);
  }
  KZ_TDynamicCollection& operator=(const KZ_TDynamicCollection& other) {
    if (this != &other) CopyPacked(other);
    return *this;
  }
  bool operator==(const KZ_TCollection<T>& other) const override {
    return KZ_TCollection<T>::operator==(other);
  }
  bool operator==(const KZ_TDynamicCollection& other) const {
    if (this == &other) return true;
    const uint32_t n = Size();
    if (n != other.Size()) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (!(At(i) == other.At(i))) return false;
    return true;
  }

  T& operator[](uint32_t index) override { return At(index); }
  const T& operator[](uint32_t index) const override { return At(index); }
  void RemoveAll() override { Resize(0, 0, false); }

  void Insert(const T& item, uint32_t index) override { InsertAt(item, index, index); }
  void Insert(const T& item) override {
    if (Size() == m_slots) {
      T value(item);  // the item may live in the storage that growth frees
      Grow();
      PutFront(value);
    } else {
      PutFront(item);
    }
  }
  void Append(const T& item, uint32_t index) override { InsertAt(item, index, index + 1); }
  void Append(const T& item) override {
    if (Size() == m_slots) {
      T value(item);
      Grow();
      PutBack(value);
    } else {
      PutBack(item);
    }
  }

  void Remove(uint32_t index) override {
    const uint32_t n = Size();
    if (n == 1) {
      m_start = m_finish = 0;
    } else if (m_start <= m_finish ? index > n - index : index > m_slots - m_start) {
      // The part after the index is the one to move (the shorter side, or the wrapped part).
      for (uint32_t j = index; j + 1 < n; ++j) At(j) = std::move(At(j + 1));
      m_finish = m_finish == 1 ? m_slots : m_finish - 1;
    } else {
      for (uint32_t j = index; j > 0; --j) At(j) = std::move(At(j - 1));
      m_start = m_start == m_slots ? 1 : m_start + 1;
    }
    Resize(n - 1, n - 1, true);
  }
  void Replace(uint32_t index, const T& item) override { At(index) = item; }

  uint32_t Length() const override { return Size(); }
  bool IsEmpty() const override { return Size() == 0; }
  T& First() override { return m_items[m_start - 1]; }
  const T& First() const override { return m_items[m_start - 1]; }
  T& Last() override { return m_items[m_finish - 1]; }
  const T& Last() const override { return m_items[m_finish - 1]; }
  uint32_t Location(const T& item) const override {
    const uint32_t n = Size();
    for (uint32_t i = 0; i < n; ++i)
      if (At(i) == item) return i;
    return kNotFound;
  }
  void Purge() override { RemoveAll(); }
  void Add(const T& item) override { Append(item); }
  uint32_t Cardinality() const override { return Size(); }
  const T& ItemAt(uint32_t index) const override { return At(index); }

  void SetChunkSize(uint32_t chunk_size) { m_chunkSize = chunk_size; }
  uint32_t ChunkSize() const { return m_chunkSize; }
  void Preallocate(uint32_t count) {
    if (Size() < count) Resize(Size(), count, true);
  }

  // The storage as it stands (slots are 1-based, 0 meaning none).
  uint32_t SlotCount() const { return m_slots; }
  uint32_t ChunkCount() const { return m_chunks; }
  uint32_t StartSlot() const { return m_start; }
  uint32_t FinishSlot() const { return m_finish; }
  const T& Slot(uint32_t slot) const { return m_items[slot - 1]; }

 private:
  uint32_t Position(uint32_t index) const {
    uint32_t p = m_start + index - 1;
    if (m_start > m_finish && p >= m_slots) p -= m_slots;
    return p;
  }
  uint32_t Size() const {
    if (m_start == 0) return 0;
    if (m_start <= m_finish) return m_finish - m_start + 1;
    return m_slots - m_start + m_finish + 1;
  }
  T& At(uint32_t index) { return m_items[Position(index)]; }
  const T& At(uint32_t index) const { return m_items[Position(index)]; }

  // Keeps the first `keep` elements (all of them, or none) packed from slot 1 in whole chunks
  // enough for `need`; nothing changes when the chunk count stays the same.
  void Resize(uint32_t keep, uint32_t need, bool copy) {
    const uint32_t chunks = need == 0 ? 0 : (need - 1) / m_chunkSize + 1;
    if (chunks == m_chunks) return;
    const uint32_t slots = chunks * m_chunkSize;
    T* items = slots ? M::template AllocateArray<T>(slots) : nullptr;
    if (!copy) keep = 0;
    if (keep) {
      // The elements move to the new slots and leave theirs ended: their bodies change hands
      // without a count change, and only the slots that held no element are released below.
      T* to = items;
      ForEachRun([&](T* from, uint32_t count) { to = Relocate(from, count, to); });
      ForEachGap([](T* from, uint32_t count) { std::destroy_n(from, count); });
      M::FreeArray(m_items);
    } else {
      FreeStorage(m_items, m_slots);
    }
    std::uninitialized_value_construct_n(items + keep, slots - keep);
    m_items = items;
    m_slots = slots;
    m_chunks = chunks;
    if (need == 0) {
      m_start = m_finish = 0;
    } else {
      m_finish = keep;
      m_start = keep ? 1 : 0;
    }
  }

  // The elements in index order, as at most two runs of slots: f(first slot, count).
  template <class F>
  void ForEachRun(F f) const {
    if (m_start == 0) return;
    T* first = m_items + (m_start - 1);
    if (m_start <= m_finish) {
      f(first, m_finish - m_start + 1);
    } else {
      f(first, m_slots - m_start + 1);
      f(m_items, m_finish);
    }
  }
  // The slots that hold no element, as at most two runs.
  template <class F>
  void ForEachGap(F f) const {
    if (m_start == 0) {
      if (m_slots) f(m_items, m_slots);
    } else if (m_start <= m_finish) {
      if (m_start > 1) f(m_items, m_start - 1);
      if (m_finish < m_slots) f(m_items + m_finish, m_slots - m_finish);
    } else if (m_start - m_finish > 1) {
      f(m_items + m_finish, m_start - m_finish - 1);
    }
  }
  // Moves count elements into the unmade slots at `to` and ends them where they were. Growth
  // moves every element each time a chunk is added: four at a time, the loop costs less than
  // the moves.
  static void RelocateOne(T* from, T* to) {
    ::new (static_cast<void*>(to)) T(std::move(*from));
    from->~T();
  }
  static T* Relocate(T* from, uint32_t count, T* to) {
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
      RelocateOne(from + i, to + i);
      RelocateOne(from + i + 1, to + i + 1);
      RelocateOne(from + i + 2, to + i + 2);
      RelocateOne(from + i + 3, to + i + 3);
    }
    for (; i < count; ++i) RelocateOne(from + i, to + i);
    return to + count;
  }
  static void FreeStorage(T* items, uint32_t slots) {
    if (!items) return;
    std::destroy_n(items, slots);
    M::FreeArray(items);
  }

  // Adds one chunk and packs the elements from slot 1.
  void Grow() {
    const uint32_t n = Size();
    Resize(n, n + 1, true);
  }
  void PutFront(const T& item) {
    if (m_start == 0) {
      m_start = m_finish = 1;
    } else {
      m_start = m_start == 1 ? m_slots : m_start - 1;
    }
    m_items[m_start - 1] = item;
  }
  void PutBack(const T& item) {
    if (m_start == 0) {
      m_start = m_finish = 1;
    } else {
      m_finish = m_finish == m_slots ? 1 : m_finish + 1;
    }
    m_items[m_finish - 1] = item;
  }

  // The item takes index `target`; `index` is the caller's (target or target - 1).
  void InsertAt(const T& item, uint32_t index, uint32_t target) {
    T value(item);  // the item may be one of the elements that move
    const uint32_t n = Size();
    if (n == m_slots) Grow();
    if (n == 0) {
      PutBack(value);
      return;
    }
    // Which side moves: the shorter one while the run does not wrap, else the part that holds
    // the target.
    const bool move_back = m_start <= m_finish ? n - target < target : m_start + index > m_slots;
    if (move_back) {
      m_finish = m_finish == m_slots ? 1 : m_finish + 1;
      for (uint32_t j = n; j > target; --j) At(j) = std::move(At(j - 1));
    } else {
      m_start = m_start == 1 ? m_slots : m_start - 1;
      for (uint32_t j = 0; j < target; ++j) At(j) = std::move(At(j + 1));
    }
    At(target) = std::move(value);
  }

  // Packs the other's elements from slot 1 in whole chunks of this collection's chunk size.
  void CopyPacked(const KZ_TDynamicCollection& other) {
    const uint32_t n = other.Size();
    Resize(0, n, false);
    for (uint32_t i = 0; i < n; ++i) m_items[i] = other.At(i);
    m_start = n ? 1 : 0;
    m_finish = n;
  }

  T* m_items = nullptr;
  uint32_t m_slots = 0;
  uint32_t m_chunks = 0;
  uint32_t m_chunkSize;
  uint32_t m_start = 0;
  uint32_t m_finish = 0;
};
