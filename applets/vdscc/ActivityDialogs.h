// The dialogs with which the activity check lets the user choose the activity that records the
// new versions: one for views of a WKF stream, one for views whose project is bound to Ravelle.
#pragma once

#include <afxwin.h>

#include "sum/sum.h"

enum {
  IDD_SELECT_ACTIVITY = 129,
  IDD_SELECT_RV_ENTITY = 24344,
};

class CSelectActivityDialog : public CDialog {
 public:
  explicit CSelectActivityDialog(CWnd* pParent = nullptr) : CDialog(IDD_SELECT_ACTIVITY, pParent) {}

  // Copied in by the opener.
  SUM_View m_View;
};

class CSelectRVEntityDialog : public CDialog {
 public:
  explicit CSelectRVEntityDialog(CWnd* pParent = nullptr) : CDialog(IDD_SELECT_RV_ENTITY, pParent) {}

  SUM_View m_View;
  SUM_Activity m_Activity;
};
