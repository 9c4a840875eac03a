// The source-code-control interface between an IDE and its provider: result codes, capability
// bits, flags, callbacks and the exported functions, with the values the interface publishes.
#pragma once

#include <windows.h>

#include <stddef.h>

// Result codes.
#define SCC_OK 0
#define SCC_I_ADV_SUPPORT 1
#define SCC_I_OPERATIONCANCELED 2
#define SCC_I_FILEDIFFERS 6
#define SCC_I_SHARESUBPROJOK 7
#define SCC_E_INITIALIZEFAILED (-1)
#define SCC_E_UNKNOWNPROJECT (-2)
#define SCC_E_COULDNOTCREATEPROJECT (-3)
#define SCC_E_NOTCHECKEDOUT (-4)
#define SCC_E_ALREADYCHECKEDOUT (-5)
#define SCC_E_FILEISLOCKED (-6)
#define SCC_E_FILEOUTEXCLUSIVE (-7)
#define SCC_E_ACCESSFAILURE (-8)
#define SCC_E_CHECKINCONFLICT (-9)
#define SCC_E_FILEALREADYEXISTS (-10)
#define SCC_E_FILENOTCONTROLLED (-11)
#define SCC_E_FILEISCHECKEDOUT (-12)
#define SCC_E_NOSPECIFIEDVERSION (-13)
#define SCC_E_OPNOTSUPPORTED (-14)
#define SCC_E_NONSPECIFICERROR (-15)
#define SCC_E_OPNOTPERFORMED (-16)
#define SCC_E_TYPENOTSUPPORTED (-17)
#define SCC_E_VERIFYMERGE (-18)
#define SCC_E_FIXMERGE (-19)
#define SCC_E_SHELLFAILURE (-20)
#define SCC_E_INVALIDUSER (-21)
#define SCC_E_PROJECTALREADYOPEN (-22)
#define SCC_E_PROJSYNTAXERR (-23)
#define SCC_E_INVALIDFILEPATH (-24)
#define SCC_E_PROJNOTOPEN (-25)
#define SCC_E_NOTAUTHORIZED (-26)
#define SCC_E_FILESYNTAXERR (-27)
#define SCC_E_FILENOTEXIST (-28)
#define SCC_E_CONNECTIONFAILURE (-29)

// Capability bits reported by SccInitialize.
#define SCC_CAP_REMOVE 0x00000001L
#define SCC_CAP_RENAME 0x00000002L
#define SCC_CAP_DIFF 0x00000004L
#define SCC_CAP_HISTORY 0x00000008L
#define SCC_CAP_PROPERTIES 0x00000010L
#define SCC_CAP_RUNSCC 0x00000020L
#define SCC_CAP_GETCOMMANDOPTIONS 0x00000040L
#define SCC_CAP_QUERYINFO 0x00000080L
#define SCC_CAP_GETEVENTS 0x00000100L
#define SCC_CAP_GETPROJPATH 0x00000200L
#define SCC_CAP_ADDFROMSCC 0x00000400L
#define SCC_CAP_COMMENTCHECKOUT 0x00000800L
#define SCC_CAP_COMMENTCHECKIN 0x00001000L
#define SCC_CAP_COMMENTADD 0x00002000L
#define SCC_CAP_COMMENTREMOVE 0x00004000L
#define SCC_CAP_TEXTOUT 0x00008000L
#define SCC_CAP_HISTORY_MULTFILE 0x00400000L
#define SCC_CAP_POPULATELIST 0x02000000L
#define SCC_CAP_COMMENTPROJECT 0x04000000L
#define SCC_CAP_DIFFALWAYS 0x10000000L
#define SCC_CAP_GET_NOUI 0x20000000L
#define SCC_CAP_REENTRANT 0x40000000L

// Message types of the text-out callback.
#define SCC_MSG_INFO 1
#define SCC_MSG_WARNING 2
#define SCC_MSG_ERROR 3

// Flags and options.
#define SCC_OP_CREATEIFNEW 0x00000001L
#define SCC_OP_SILENTOPEN 0x00000002L
#define SCC_KEEP_CHECKEDOUT 0x1000
#define SCC_DIFF_IGNORECASE 0x00000002
#define SCC_DIFF_IGNORESPACE 0x00000004
#define SCC_DIFF_QD_CONTENTS 0x00000010
#define SCC_DIFF_QD_CHECKSUM 0x00000020
#define SCC_DIFF_QD_TIME 0x00000040
#define SCC_DIFF_QUICK_DIFF 0x00000070

#define SCC_OPT_EVENTQUEUE 0x00000001L
#define SCC_OPT_USERDATA 0x00000002L
#define SCC_OPT_HASCANCELMODE 0x00000003L
#define SCC_OPT_NAMECHANGEPFN 0x00000004L
#define SCC_OPT_SCCCHECKOUTONLY 0x00000005L
#define SCC_OPT_SHARESUBPROJ 0x00000006L

// Command numbers of SccGetCommandOptions and SccPopulateList.
enum SCCCOMMAND {
  SCC_COMMAND_GET = 0,
  SCC_COMMAND_CHECKOUT,
  SCC_COMMAND_CHECKIN,
  SCC_COMMAND_UNCHECKOUT,
  SCC_COMMAND_ADD,
  SCC_COMMAND_REMOVE,
  SCC_COMMAND_DIFF,
  SCC_COMMAND_HISTORY,
  SCC_COMMAND_RENAME,
  SCC_COMMAND_PROPERTIES,
  SCC_COMMAND_OPTIONS
};

// Status bits of SccQueryInfo.
#define SCC_STATUS_INVALID (-1L)
#define SCC_STATUS_NOTCONTROLLED 0x0000L
#define SCC_STATUS_CONTROLLED 0x0001L
#define SCC_STATUS_CHECKEDOUT 0x0002L
#define SCC_STATUS_OUTOTHER 0x0004L
#define SCC_STATUS_OUTEXCLUSIVE 0x0008L
#define SCC_STATUS_OUTMULTIPLE 0x0010L
#define SCC_STATUS_OUTOFDATE 0x0020L
#define SCC_STATUS_DELETED 0x0040L
#define SCC_STATUS_LOCKED 0x0080L
#define SCC_STATUS_MERGED 0x0100L
#define SCC_STATUS_SHARED 0x0200L
#define SCC_STATUS_PINNED 0x0400L
#define SCC_STATUS_MODIFIED 0x0800L
#define SCC_STATUS_OUTBYUSER 0x1000L

#define SCC_NAME_LEN 31
#define SCC_AUXLABEL_LEN 31
#define SCC_USER_LEN 31
#define SCC_PRJPATH_LEN 300

// What SccQueryInfoEx hands the query callback for each file, filled again for the next one.
// The two texts stay valid only during the callback. The address fields are pointer-sized, so the
// record is 28 bytes in a 32-bit process and 40 in a 64-bit one; dwSize says which.
struct QueryInfoExRecord {
  DWORD dwSize;
  DWORD dwReserved1;
  DWORD dwReserved2;
  LPCSTR lpFileName;  // the file's full path
  LPCSTR lpListing;   // the element's listing line, at most its last 260 characters
  DWORD dwReserved3;
  DWORD dwReserved4;
};
#define SCC_QUERYINFOEX_LISTING_MAX 260
static_assert(offsetof(QueryInfoExRecord, dwReserved2) == 8, "fixed head of the record");
static_assert(offsetof(QueryInfoExRecord, lpFileName) == (sizeof(void*) == 4 ? 12 : 16), "path field");
static_assert(offsetof(QueryInfoExRecord, lpListing) == (sizeof(void*) == 4 ? 16 : 24), "listing field");
static_assert(offsetof(QueryInfoExRecord, dwReserved4) == (sizeof(void*) == 4 ? 24 : 36), "tail of the record");
static_assert(sizeof(QueryInfoExRecord) == (sizeof(void*) == 4 ? 28 : 40), "size of the record");

typedef long SCCRTN;
typedef long (*LPTEXTOUTPROC)(LPCSTR text, DWORD messageType);
typedef BOOL (*POPLISTFUNC)(LPVOID callerData, BOOL addKeep, LONG status, LPCSTR fileName);
typedef long (*QUERYCHANGESFUNC)(LPVOID callerData, LPVOID changesData);

extern "C" {
SCCRTN SccGetVersion(void);
SCCRTN SccInitialize(LPVOID* ppContext, HWND hWnd, LPCSTR lpCallerName, LPSTR lpSccName, LPLONG lpSccCaps,
                     LPSTR lpAuxPathLabel, LPLONG pnCheckoutCommentLen, LPLONG pnCommentLen);
SCCRTN SccUninitialize(LPVOID pContext);
SCCRTN SccOpenProject(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPSTR lpProjName, LPCSTR lpLocalProjPath,
                      LPSTR lpAuxProjPath, LPCSTR lpComment, LPTEXTOUTPROC lpTextOutProc, LONG dwFlags);
SCCRTN SccCloseProject(LPVOID pContext);
SCCRTN SccCheckout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment,
                   LONG fOptions, LPVOID pvOptions);
SCCRTN SccUncheckout(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions,
                     LPVOID pvOptions);
SCCRTN SccCheckin(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG fOptions,
                  LPVOID pvOptions);
SCCRTN SccAdd(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG* pfOptions,
              LPVOID pvOptions);
SCCRTN SccRemove(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LPCSTR lpComment, LONG fOptions,
                 LPVOID pvOptions);
SCCRTN SccGet(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions, LPVOID pvOptions);
SCCRTN SccDiff(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LONG fOptions, LPVOID pvOptions);
SCCRTN SccHistory(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames, LONG fOptions, LPVOID pvOptions);
SCCRTN SccQueryInfo(LPVOID pContext, LONG nFiles, LPCSTR* lpFileNames, LPLONG lpStatus);
SCCRTN SccQueryInfoEx(LPVOID pContext, LONG nFiles, LPCSTR* lpFileNames, LPLONG lpStatus,
                      QUERYCHANGESFUNC pfnCallback, LPVOID pvCallerData);
SCCRTN SccGetEvents(LPVOID pContext, LPSTR lpFileName, LPLONG lpStatus, LPLONG pnEventsRemaining);
SCCRTN SccRunScc(LPVOID pContext, HWND hWnd, LONG nFiles, LPCSTR* lpFileNames);
SCCRTN SccGetProjPath(LPVOID pContext, HWND hWnd, LPSTR lpUser, LPSTR lpProjName, LPSTR lpLocalPath,
                      LPSTR lpAuxProjPath, BOOL bAllowChangePath, LPBOOL pbNew);
SCCRTN SccGetCommandOptions(LPVOID pContext, HWND hWnd, enum SCCCOMMAND iCommand, LPVOID* ppvOptions);
SCCRTN SccRename(LPVOID pContext, HWND hWnd, LPCSTR lpFileName, LPCSTR lpNewName);
SCCRTN SccAddFromScc(LPVOID pContext, HWND hWnd, LPLONG pnFiles, LPCSTR** lplpFileNames);
SCCRTN SccProperties(LPVOID pContext, HWND hWnd, LPCSTR lpFileName);
SCCRTN SccPopulateList(LPVOID pContext, enum SCCCOMMAND nCommand, LONG nFiles, LPCSTR* lpFileNames,
                       POPLISTFUNC pfnPopulate, LPVOID pvCallerData, LPLONG lpStatus, LONG fOptions);
SCCRTN SccSetOption(LPVOID pContext, LONG nOption, LONG dwVal);
SCCRTN ASccExecCmd(LPVOID pContext, LPVOID reserved, LPCSTR lpDirectory, LPCSTR lpCommandLine);
}
