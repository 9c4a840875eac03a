// The server of the Visual Studio .NET callers ("VsScc", "VssProvider").
#pragma once

#include "VDSccSrvr.h"

// Servers of this class between their Initialize and Uninitialize.
extern int g_VsnetInitCount;
// Open-from-source-control flag.
extern int g_OfscFlag;

class CVSNETVDSccSrvr : public CVDSccSrvr {
 public:
  CVSNETVDSccSrvr();
  ~CVSNETVDSccSrvr() override;

  int m_FirstGet;
  int m_GetProjPathEntered;
};
