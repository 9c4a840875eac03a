// The server of the "PowerBuilder" caller.
#pragma once

#include "VDSccSrvr.h"

// The PowerBuilder context of a server.
class CPbSrvr {
 public:
  typedef long (*MessageCallback)(LPCSTR text, DWORD messageType);

  CPbSrvr();
  virtual ~CPbSrvr();

  double m_Version;
  CString m_Application;
  CString m_ApplicationLibrary;
  CString m_WorkFolder;
  MessageCallback m_MessageCallback;
  int m_CallbackData;
  CString m_VersionToken;
};

class CPBVDSccSrvr : public CVDSccSrvr, public CPbSrvr {
 public:
  CPBVDSccSrvr();
  ~CPBVDSccSrvr() override;

  int m_VersionPBLibraries;
  int m_Quiet;
};

// The PowerBuilder server that ran Initialize last.
extern CPBVDSccSrvr* g_PBSrvr;
