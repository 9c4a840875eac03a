// The server of the Visual Studio .NET callers ("VsScc", "VssProvider"): while the IDE opens a
// solution from version control, its solution and project files are hidden in the view (moved to
// ".tmp" or whited out) and brought back when the IDE gets them. Every hidden file is listed in
// the user's registry, so that a later server brings back what an earlier process left hidden.
#pragma once

#include <atomic>
#include <string>

#include "RegyStringList.h"
#include "VDSccSrvr.h"
#include "shlobj.h"

// Servers of this class between their Initialize and Uninitialize; changed under the process lock.
extern std::atomic<int> g_VsnetInitCount;
// Open-from-source-control flag.
extern std::atomic<int> g_OfscFlag;

class CVSNETVDSccSrvr : public CVDSccSrvr {
 public:
  CVSNETVDSccSrvr();
  ~CVSNETVDSccSrvr() override;

  SCCRTN Initialize(HWND hWnd, LPCSTR callerName, LPSTR sccName, LPLONG caps, LPSTR auxPathLabel,
                    LPLONG checkoutCommentLen, LPLONG commentLen) override;
  SCCRTN Uninitialize() override;
  SCCRTN Get(HWND hWnd, LONG nFiles, LPCSTR* fileNames, LONG options, LPVOID optionsIn) override;
  SCCRTN GetProjPath(HWND hWnd, LPSTR user, LPSTR projName, LPSTR localPath, LPSTR auxProjPath,
                     BOOL allowChangePath, LPBOOL isNew) override;
  SCCRTN PopulateList(enum SCCCOMMAND command, LONG nFiles, LPCSTR* fileNames, POPLISTFUNC populate,
                      LPVOID callerData, LPLONG status, LONG options) override;

  // The shell's item list of a folder, or none.
  LPITEMIDLIST PathToPidl(const char* path);

  bool IsSolution(CVDFnode& node);
  bool WhiteOut(const char* path, bool hide);
  bool HideFile(CVDFnode& node);
  bool RestoreFile(CVDFnode& node, bool copy);
  void RestoreAll();

  CRegyStringList m_CheckedOutList;
  int m_FirstGet;
  int m_GetProjPathEntered;

 private:
  // Hides the projects of the solution (from its sidecar list when it has one); projects outside
  // the solution's view are left alone. SCC_OK, or -15 when the list cannot be read or a
  // project's path cannot be corrected.
  SCCRTN HideProjects(const std::string& solution);
  // Updates the file's parent folder in a snapshot view, leaving every listed file as it was.
  void UpdateParentFolder(CVDFnode& node);
  // The hiding rules of the populate list for one file: true when it is reported.
  enum class PopulateStep { Report, Skip, Failed };
  PopulateStep HideForPopulate(CVDFnode& node, bool listMode);
};

// Corrects the path in place to its spelling on disk (the drive letter made upper case first).
bool CorrectPathCase(std::string& path);
