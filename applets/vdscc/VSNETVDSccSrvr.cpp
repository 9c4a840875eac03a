#include "VSNETVDSccSrvr.h"

#include "SccOptions.h"

int g_VsnetInitCount = 0;
int g_OfscFlag = 0;

CVSNETVDSccSrvr::CVSNETVDSccSrvr() : m_FirstGet(0), m_GetProjPathEntered(0) {
  g_Options.SetMode(CSccOptions::kModeVsNet);
}

CVSNETVDSccSrvr::~CVSNETVDSccSrvr() {}
