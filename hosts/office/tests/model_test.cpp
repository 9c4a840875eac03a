// The Office applications' command bars as an add-in drives them by late binding.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "com/com.h"
#include "office/host.h"

namespace {

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(ModelTest, CommandBarRefusalsCarryEachApplicationsNumbers) {
  for (office::App which : {office::App::Word, office::App::Excel}) {
    office::Host host(which);
    com::Dispatch app(host.application_dispatch());
    const std::string bar_name = which == office::App::Excel ? "Worksheet Menu Bar" : "Menu Bar";
    com::Dispatch controls(com::Dispatch(app.get("CommandBars", {bar_name})).get("Controls"));
    com::Dispatch popup(controls.call("Add", {}, {{"Type", 10}}));
    com::Dispatch button(com::Dispatch(popup.get("Controls")).call("Add", {}, {{"Type", 1}}));
    com::Dispatch gone(controls.call("Add", {}, {{"Type", 1}}));
    gone.call("Delete");
    const HRESULT no_member = static_cast<HRESULT>(which == office::App::Word ? 0x800A1735 : 0x800A0005);
    struct Case {
      const char* what;
      std::function<void()> call;
      HRESULT number;
    } cases[] = {
        {"Style of a popup", [&] { popup.put("Style", 1); }, static_cast<HRESULT>(0x800A01C2)},
        {"CommandBar of a button", [&] { button.get("CommandBar"); }, E_FAIL},
        {"Controls of a button", [&] { button.get("Controls"); }, E_FAIL},
        {"Item without such a control", [&] { controls.call("Item", {std::string("Nothing")}); }, no_member},
        {"a bar that does not exist", [&] { app.get("CommandBars", {std::string("Nothing")}); }, no_member},
        {"a control of type 4", [&] { controls.call("Add", {}, {{"Type", 4}}); }, static_cast<HRESULT>(0x800A0005)},
        {"a deleted control deleted again", [&] { gone.call("Delete"); }, E_FAIL},
        {"the index of a deleted control", [&] { gone.get("Index"); }, E_FAIL},
    };
    for (const Case& k : cases) {
      try {
        k.call();
        ADD_FAILURE() << office::app_key_name(which) << ": " << k.what << " was not refused";
      } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), k.number) << office::app_key_name(which) << ": " << k.what << ": " << e.description();
      }
    }
    EXPECT_EQ(com::Dispatch(popup.get("Controls")).get("Count").to_i4(), 1);
    EXPECT_EQ(com::Dispatch(controls.call("Item", {popup.get("Index")})).get(), popup.get());
    host.quit();
  }
}

}  // namespace
