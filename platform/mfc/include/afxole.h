// The OLE message filter's switches for the busy and not-responding dialogs.
#pragma once

#include "afxwin.h"

class COleMessageFilter : public CCmdTarget {
 public:
  void EnableBusyDialog(BOOL bEnableBusy = TRUE) { m_bEnableBusy = bEnableBusy; }
  void EnableNotRespondingDialog(BOOL bEnableNotResponding = TRUE) { m_bEnableNotResponding = bEnableNotResponding; }
  BOOL IsBusyDialogEnabled() const { return m_bEnableBusy; }
  BOOL IsNotRespondingDialogEnabled() const { return m_bEnableNotResponding; }

 private:
  BOOL m_bEnableBusy = TRUE;
  BOOL m_bEnableNotResponding = TRUE;
};

// The filter of the current thread object (AfxGetThread), else the calling thread's own.
COleMessageFilter* AFXAPI AfxOleGetMessageFilter();
