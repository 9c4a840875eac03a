// The product's automation component: class and interface identifiers, ProgIDs and the numbers
// of the errors it raises. Callers use its objects by late binding; the members are:
//
//   Application  Element(Path) -> Element        Version(Path) -> Version     View(Path) -> View
//   Element      Path, ExtendedPath (default)    Attribute(Name) -> Attribute CheckedOut -> CheckedOutFile
//   Attribute    Name, Value (default)
//   Version      Path, ExtendedPath (default)    CheckOut(Mode, Comment, KeepHijacked, FromVersion,
//                                                         ToPath, PreserveTime) -> CheckedOutFile
//   View         TagName, IsSnapshot
//   CheckedOutFile  Path, ExtendedPath (default), Comment, IsReserved
//   Command      CmdExec(CommandLine) -> output text
//
// Every failure is a raised error whose source is kErrorSource.
#pragma once

#include "com/comdef.h"

namespace vdautomation {

// {B22C7EFB-5A5E-11D3-B1CD-00C04F8ECE2F}
inline constexpr CLSID CLSID_Application = {0xB22C7EFB, 0x5A5E, 0x11D3, {0xB1, 0xCD, 0x00, 0xC0, 0x4F, 0x8E, 0xCE, 0x2F}};
inline constexpr CLSID CLSID_Command = {0xB22C7EFC, 0x5A5E, 0x11D3, {0xB1, 0xCD, 0x00, 0xC0, 0x4F, 0x8E, 0xCE, 0x2F}};

inline constexpr IID IID_IApplication = {0xB22C7EC6, 0x5A5E, 0x11D3, {0xB1, 0xCD, 0x00, 0xC0, 0x4F, 0x8E, 0xCE, 0x2F}};
inline constexpr IID IID_ICommand = {0xB22C7EC7, 0x5A5E, 0x11D3, {0xB1, 0xCD, 0x00, 0xC0, 0x4F, 0x8E, 0xCE, 0x2F}};
// The element as the SCC provider sees it, and as the add-ins see it.
inline constexpr IID IID_IElement = {0xB22C7EC9, 0x5A5E, 0x11D3, {0xB1, 0xCD, 0x00, 0xC0, 0x4F, 0x8E, 0xCE, 0x2F}};
inline constexpr IID IID_IElement2 = {0xB22C7ED2, 0x5A5E, 0x11D3, {0xB1, 0xCD, 0x00, 0xC0, 0x4F, 0x8E, 0xCE, 0x2F}};
inline constexpr IID IID_IView = {0xB22C7ECD, 0x5A5E, 0x11D3, {0xB1, 0xCD, 0x00, 0xC0, 0x4F, 0x8E, 0xCE, 0x2F}};
// The version's text, and its check-out.
inline constexpr IID IID_IVersion = {0xB22C7ED1, 0x5A5E, 0x11D3, {0xB1, 0xCD, 0x00, 0xC0, 0x4F, 0x8E, 0xCE, 0x2F}};
inline constexpr IID IID_IVersion2 = {0xB22C7ED6, 0x5A5E, 0x11D3, {0xB1, 0xCD, 0x00, 0xC0, 0x4F, 0x8E, 0xCE, 0x2F}};
inline constexpr IID IID_ICheckedOutFile = {0xB22C7ED9, 0x5A5E, 0x11D3, {0xB1, 0xCD, 0x00, 0xC0, 0x4F, 0x8E, 0xCE, 0x2F}};

inline constexpr const char* kApplicationProgID = "Vandrel.Application.1";
inline constexpr const char* kApplicationIndependentProgID = "Vandrel.Application";
inline constexpr const char* kCommandProgID = "Vandrel.Command.1";
inline constexpr const char* kCommandIndependentProgID = "Vandrel.Command";
inline constexpr const char* kErrorSource = "Vandrel.Application";

// The library as LoadLibraryA finds it.
inline constexpr const char* kLibraryName = "vdautomation.dll";

// Raised error numbers; the description carries the product's message.
inline constexpr HRESULT VDAUTO_E_NOT_FOUND = static_cast<HRESULT>(0x80040201L);        // no such view, version...
inline constexpr HRESULT VDAUTO_E_NOT_IN_VIEW = static_cast<HRESULT>(0x80040202L);
inline constexpr HRESULT VDAUTO_E_NOT_ELEMENT = static_cast<HRESULT>(0x80040203L);
inline constexpr HRESULT VDAUTO_E_NOT_CHECKED_OUT = static_cast<HRESULT>(0x80040204L);  // not in this view
inline constexpr HRESULT VDAUTO_E_CHECKED_OUT = static_cast<HRESULT>(0x80040205L);      // already, in this view
inline constexpr HRESULT VDAUTO_E_RESERVED_ELSEWHERE = static_cast<HRESULT>(0x80040206L);
inline constexpr HRESULT VDAUTO_E_REFUSED = static_cast<HRESULT>(0x80040207L);  // the repository refused the change
inline constexpr HRESULT VDAUTO_E_COMMAND_FAILED = static_cast<HRESULT>(0x80040208L);
inline constexpr HRESULT VDAUTO_E_NOT_INSTALLED = static_cast<HRESULT>(0x80040209L);

// CheckOut's Mode.
enum CheckoutMode : int {
  kCheckoutReserved = 0,
  kCheckoutUnreserved = 1,
  kCheckoutReservedIfPossible = 2,  // unreserved when another view holds the reserved check-out
};

}  // namespace vdautomation
