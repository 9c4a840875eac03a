#include "QZL_StringList.h"

QZL_StringList::QZL_StringList(uint32_t chunk_size) : m_collection(new Collection(chunk_size)) {}

QZL_StringList::QZL_StringList(const QZL_StringList& other) : m_collection(new Collection(*other.m_collection)) {}

QZL_StringList::~QZL_StringList() { delete m_collection; }

QZL_StringList& QZL_StringList::operator=(const QZL_StringList& other) {
  if (this != &other) {
    Collection* copy = new Collection(*other.m_collection);  // before the old one goes, so a failure keeps it
    delete m_collection;
    m_collection = copy;
  }
  return *this;
}
