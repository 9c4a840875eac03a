// The framework's collection templates: CList (doubly linked) and CArray.
#pragma once

#include <stdexcept>
#include <utility>
#include <vector>

#include "afx.h"

struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)(intptr_t)-1)

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  struct CNode : __POSITION {
    CNode* pNext = nullptr;
    CNode* pPrev = nullptr;
    TYPE data;
    explicit CNode(ARG_TYPE value) : data(value) {}
  };

 public:
  // The block size is the framework's allocation granule; nodes here are allocated one by one.
  explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // The head, tail and position accessors throw std::logic_error on an empty list or a null
  // position, where reading on would follow a null node.
  TYPE& GetHead() { return node(m_pNodeHead, "GetHead")->data; }
  const TYPE& GetHead() const { return node(m_pNodeHead, "GetHead")->data; }
  TYPE& GetTail() { return node(m_pNodeTail, "GetTail")->data; }
  const TYPE& GetTail() const { return node(m_pNodeTail, "GetTail")->data; }

  TYPE RemoveHead() {
    CNode* n = node(m_pNodeHead, "RemoveHead");
    TYPE value = std::move(n->data);
    unlink(n);
    return value;
  }
  TYPE RemoveTail() {
    CNode* n = node(m_pNodeTail, "RemoveTail");
    TYPE value = std::move(n->data);
    unlink(n);
    return value;
  }

  POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(GetHeadPosition(), newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(GetTailPosition(), newElement); }
  void AddHead(CList* pNewList) {
    // Walk backwards so that the other list keeps its order in front of ours.
    for (POSITION pos = pNewList->GetTailPosition(); pos;) AddHead(pNewList->GetPrev(pos));
  }
  void AddTail(CList* pNewList) {
    for (POSITION pos = pNewList->GetHeadPosition(); pos;) AddTail(pNewList->GetNext(pos));
  }

  void RemoveAll() {
    for (CNode* n = m_pNodeHead; n;) {
      CNode* next = n->pNext;
      delete n;
      n = next;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
  }

  POSITION GetHeadPosition() const { return m_pNodeHead; }
  POSITION GetTailPosition() const { return m_pNodeTail; }

  // The element at rPosition; rPosition moves on (null after the last).
  TYPE& GetNext(POSITION& rPosition) {
    CNode* n = node(rPosition, "GetNext");
    rPosition = n->pNext;
    return n->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    const CNode* n = node(rPosition, "GetNext");
    rPosition = n->pNext;
    return n->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    CNode* n = node(rPosition, "GetPrev");
    rPosition = n->pPrev;
    return n->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    const CNode* n = node(rPosition, "GetPrev");
    rPosition = n->pPrev;
    return n->data;
  }

  TYPE& GetAt(POSITION position) { return node(position, "GetAt")->data; }
  const TYPE& GetAt(POSITION position) const { return node(position, "GetAt")->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { node(pos, "SetAt")->data = newElement; }
  void RemoveAt(POSITION position) { unlink(node(position, "RemoveAt")); }

  // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    CNode* at = static_cast<CNode*>(position);
    CNode* n = new CNode(newElement);
    if (at == nullptr) at = m_pNodeHead;
    if (at == nullptr) {
      m_pNodeHead = m_pNodeTail = n;
    } else {
      n->pNext = at;
      n->pPrev = at->pPrev;
      if (at->pPrev) at->pPrev->pNext = n; else m_pNodeHead = n;
      at->pPrev = n;
    }
    ++m_nCount;
    return n;
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    CNode* at = static_cast<CNode*>(position);
    CNode* n = new CNode(newElement);
    if (at == nullptr) at = m_pNodeTail;
    if (at == nullptr) {
      m_pNodeHead = m_pNodeTail = n;
    } else {
      n->pPrev = at;
      n->pNext = at->pNext;
      if (at->pNext) at->pNext->pPrev = n; else m_pNodeTail = n;
      at->pNext = n;
    }
    ++m_nCount;
    return n;
  }

  // Searches after startAfter (from the head when null) with operator==.
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    const CNode* n = startAfter ? static_cast<const CNode*>(startAfter)->pNext : m_pNodeHead;
    for (; n; n = n->pNext)
      if (n->data == searchValue) return const_cast<CNode*>(n);
    return nullptr;
  }
  POSITION FindIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
    CNode* n = m_pNodeHead;
    while (nIndex-- > 0) n = n->pNext;
    return n;
  }

  INT_PTR GetBlockSize() const { return m_nBlockSize; }

 private:
  static CNode* node(POSITION p, const char* what) {
    if (p == nullptr || p == BEFORE_START_POSITION)
      throw std::logic_error(std::string("CList::") + what + " without an element");
    return static_cast<CNode*>(p);
  }
  void unlink(CNode* n) {
    if (n->pPrev) n->pPrev->pNext = n->pNext; else m_pNodeHead = n->pNext;
    if (n->pNext) n->pNext->pPrev = n->pPrev; else m_pNodeTail = n->pPrev;
    delete n;
    --m_nCount;
  }

  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
  INT_PTR m_nBlockSize;
};

// A growable array; indexes outside it throw std::out_of_range.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_data.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  void SetSize(INT_PTR nNewSize, INT_PTR /*nGrowBy*/ = -1) {
    m_data.resize(nNewSize < 0 ? 0 : static_cast<size_t>(nNewSize));
  }
  void RemoveAll() { m_data.clear(); }
  TYPE& GetAt(INT_PTR i) { return m_data.at(index(i)); }
  const TYPE& GetAt(INT_PTR i) const { return m_data.at(index(i)); }
  void SetAt(INT_PTR i, ARG_TYPE v) { m_data.at(index(i)) = v; }
  TYPE& ElementAt(INT_PTR i) { return GetAt(i); }
  TYPE& operator[](INT_PTR i) { return GetAt(i); }
  const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
  TYPE* GetData() { return m_data.data(); }
  INT_PTR Add(ARG_TYPE v) {
    m_data.push_back(v);
    return GetSize() - 1;
  }
  void SetAtGrow(INT_PTR i, ARG_TYPE v) {
    if (i < 0) throw std::out_of_range("CArray::SetAtGrow with a negative index");
    if (static_cast<size_t>(i) >= m_data.size()) m_data.resize(static_cast<size_t>(i) + 1);
    m_data[static_cast<size_t>(i)] = v;
  }
  void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR nCount = 1) {
    if (i < 0) throw std::out_of_range("CArray::InsertAt with a negative index");
    if (static_cast<size_t>(i) > m_data.size()) m_data.resize(static_cast<size_t>(i));
    m_data.insert(m_data.begin() + i, static_cast<size_t>(nCount < 0 ? 0 : nCount), v);
  }
  void RemoveAt(INT_PTR i, INT_PTR nCount = 1) {
    if (i < 0 || nCount < 0 || static_cast<size_t>(i + nCount) > m_data.size())
      throw std::out_of_range("CArray::RemoveAt outside the array");
    m_data.erase(m_data.begin() + i, m_data.begin() + i + nCount);
  }

 private:
  static size_t index(INT_PTR i) { return i < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(i); }
  std::vector<TYPE> m_data;
};
