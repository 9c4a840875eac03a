#include <gtest/gtest.h>

#include <string>

#include "nautrix/nautrixcore.h"

namespace {

TEST(Nautrix, RavelleIsNotInstalled) { EXPECT_EQ(CNautrix_KA_GetInfo::IsRavelleInstalled(0), 0); }

// The call fails and leaves one message naming the cause in the collector.
template <class Call>
void expect_not_installed(const char* name, Call call) {
  SUM_ImsgRedirector collected;
  EXPECT_EQ(call(), NAUTRIX_E_NOT_INSTALLED) << name;
  ASSERT_EQ(collected.count(), 1) << name;
  EXPECT_NE(std::string(collected.message(0)).find("Ravelle is not installed"), std::string::npos)
      << name << ": " << collected.message(0);
}

TEST(Nautrix, EveryCallFailsWithACollectedMessageAndClearsItsOuts) {
  SUM_Project project;
  SUM_Stream stream;
  SUM_View view;
  SUM_RVEntityID record;
  SUM_String headline("stale");
  SUM_StringList headlines;
  headlines.append(SUM_String("stale"));
  SUM_RVEntityIDList records;
  SUM_RVEntityDefNameList types;
  SUM_Activity activity;
  int flag = 7;

  expect_not_installed("GetAvailRVActivities",
                       [&] { return CNautrix_KA_GetInfo::GetAvailRVActivities(project, stream, records, headlines); });
  EXPECT_EQ(headlines.count(), 0);
  expect_not_installed("GetProjectRecordTypes",
                       [&] { return CNautrix_KA_SUMProject::GetProjectRecordTypes(project, types); });
  expect_not_installed("OpenRVActivityBrowser",
                       [&] { return CNautrix_KA_RV_UI::OpenRVActivityBrowser(project, flag, record, headline); });
  EXPECT_EQ(flag, 0) << "no record was chosen";
  EXPECT_TRUE(headline.is_empty());
  flag = 7;
  expect_not_installed("OpenNewRVActivityForm", [&] {
    return CNautrix_KA_RV_UI::OpenNewRVActivityForm(SUM_String("Defect"), project, flag, record, headline);
  });
  EXPECT_EQ(flag, 0) << "no record was created";
  expect_not_installed("PreambleFromUI", [&] {
    return CNautrix_KA_StartWork::PreambleFromUI(record, SUM_String(), view, 1, activity, 1);
  });
  EXPECT_TRUE(activity.is_null());
}

}  // namespace
