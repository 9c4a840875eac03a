// What Office's type libraries declare and an add-in needs: the event interfaces that sinks
// advise on, the add-in connection interface, and the numbers of the object models.
#pragma once

#include "com/comdef.h"

namespace office {

// Application events of each host, and a command-bar button's Click.
inline constexpr IID IID_WordApplicationEvents = {0x000209FE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_ExcelAppEvents = {0x00024413, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_PowerPointEApplication = {0x914934C2, 0x5A91, 0x11CF, {0x87, 0x00, 0x00, 0xAA, 0x00, 0x60, 0x26, 0x3B}};
inline constexpr IID IID_CommandBarButtonEvents = {0x000C0351, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The add-in connection interface (OnConnection, OnDisconnection, OnAddInsUpdate,
// OnStartupComplete, OnBeginShutdown), bound by name.
inline constexpr IID IID_IDTExtensibility2 = {0xB65AD801, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};

// ConnectMode of OnConnection.
enum ConnectMode { ext_cm_AfterStartup = 0, ext_cm_Startup = 1, ext_cm_External = 2, ext_cm_CommandLine = 3 };
// RemoveMode of OnDisconnection.
enum DisconnectMode { ext_dm_HostShutdown = 0, ext_dm_UserClosed = 1 };

// Command-bar control types and button styles.
enum ControlType { msoControlButton = 1, msoControlPopup = 10 };
enum ButtonStyle { msoButtonIcon = 1, msoButtonCaption = 2, msoButtonIconAndCaption = 3 };

// Cursors: Word's System.Cursor and Excel's Application.Cursor.
enum WordCursor { wdCursorWait = 0, wdCursorIBeam = 1, wdCursorNormal = 2, wdCursorNorthwestArrow = 3 };
enum ExcelCursor { xlDefault = -4143, xlWait = 2, xlNorthwestArrow = 1, xlIBeam = 3 };

// Excel's built-in dialog "Save As" (Application.Dialogs(xlDialogSaveAs)).
inline constexpr int xlDialogSaveAs = 5;

// Error numbers the hosts raise (as HRESULT 0x800A0000 + number).
inline constexpr int kWordNoDocument = 4248;       // a command needs an open document
inline constexpr int kWordNoSuchMember = 5941;     // the collection's member does not exist
inline constexpr int kWordCommandFailed = 4198;    // a command failed (a cancelled prompt)
inline constexpr int kCloseFailed = 5155;          // a document that cannot be closed now
inline constexpr int kInvalidProperty = 450;       // an assignment the host does not allow

}  // namespace office
