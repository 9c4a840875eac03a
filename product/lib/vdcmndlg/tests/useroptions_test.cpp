#include <gtest/gtest.h>

#include "nt/ntregy.h"
#include "vdcmndlg/useroptions.h"

namespace {

using Getter = BOOL (CUserOptions::*)() const;
using Setter = BOOL (CUserOptions::*)(BOOL);

struct Option {
  const char* name;
  Getter get;
  Setter set;
  BOOL unset;
};

const Option kOptions[] = {
    {"CheckoutReserved", &CUserOptions::CheckoutReserved, &CUserOptions::SetCheckoutReserved, TRUE},
    {"CheckoutUnreserved", &CUserOptions::CheckoutUnreserved, &CUserOptions::SetCheckoutUnreserved, FALSE},
    {"CheckoutNonmastered", &CUserOptions::CheckoutNonmastered, &CUserOptions::SetCheckoutNonmastered, FALSE},
    {"CheckoutPreserveTime", &CUserOptions::CheckoutPreserveTime, &CUserOptions::SetCheckoutPreserveTime, FALSE},
    {"CheckinPreserveTime", &CUserOptions::CheckinPreserveTime, &CUserOptions::SetCheckinPreserveTime, FALSE},
    {"UncheckoutSaveFile", &CUserOptions::UncheckoutSaveFile, &CUserOptions::SetUncheckoutSaveFile, TRUE},
};

TEST(UserOptions, UnsetDefaultsThenStoredValuesSeenByAnotherInstance) {
  CUserOptions writer;
  for (const Option& o : kOptions) EXPECT_EQ((writer.*o.get)(), o.unset) << o.name << " when unset";
  for (const Option& o : kOptions) {
    EXPECT_TRUE((writer.*o.set)(o.unset ? FALSE : 7)) << o.name;
    CUserOptions reader;  // nothing is cached
    EXPECT_EQ((reader.*o.get)(), !o.unset) << o.name << " after it was written";
  }
}

TEST(UserOptions, StoredAsNumberOneOrZero) {
  CUserOptions options;
  ASSERT_TRUE(options.SetCheckoutNonmastered(42));
  DWORD value = 0;
  ASSERT_EQ(ntregy_get_app_param(CUserOptions::kApplication, "CheckoutNonmastered", sizeof value, &value, nullptr), 0u);
  EXPECT_EQ(value, 1u);
}

}  // namespace
