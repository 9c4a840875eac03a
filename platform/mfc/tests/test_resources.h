// Ids of the test program's own resources (test_resources.cpp).
#pragma once

#include <string>

#include <afxwin.h>

enum : UINT {
  kStrGreeting = 10,
  kStrInsert1 = 11,
  kStrInsert2 = 12,
  kStrEmpty = 13,
  kStrLong = 14,
  kStrSheetCaption = 15,
  kStrBrowseTitle = 16,
  kStrMissing = 99,
};

enum : int {
  kDlgSmall = 200,
  kDlgPage1 = 201,
  kDlgPage2 = 202,
  kDlgMissing = 299,
  kEditName = 300,
  kEditCount = 301,
  kCheckKeep = 302,
  kRadioFirst = 310,
  kComboKind = 320,
  kButtonMore = 330,
};

const std::string& long_resource_text();
