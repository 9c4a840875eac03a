// The framework's ready-made collections of strings.
#pragma once

#include "afxtempl.h"

class CStringList : public CList<CString, const CString&> {
 public:
  explicit CStringList(INT_PTR nBlockSize = 10) : CList<CString, const CString&>(nBlockSize) {}
};

class CStringArray : public CArray<CString, const CString&> {};
