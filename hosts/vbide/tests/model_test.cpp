// The hosts' object models as an add-in drives them by late binding.
#include <gtest/gtest.h>

#include <functional>

#include "com/com.h"
#include "vbide/ide.h"

namespace {

class CountingSink : public com::DispatchImpl<> {
 public:
  explicit CountingSink(const char* event) {
    method(event, {"a", "b", "c"}, [this](com::Args&) {
      ++calls;
      return com::Variant();
    }).optional_from(0);
  }
  int calls = 0;
};

int vb_number(const com::Error& e) { return static_cast<int>(static_cast<uint32_t>(e.number()) & 0xFFFF); }

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(ModelTest, EveryEventSourceOfAControlRaisesItsClickUntilTheControlIsDeleted) {
  vbide::Ide ide(vbide::Kind::VBE);
  com::Dispatch app(static_cast<IDispatch*>(&ide));
  com::Dispatch bar(com::Dispatch(app.get("CommandBars")).call("Add", {}, {{"Name", std::string("Mine")}, {"Temporary", true}}));
  com::Dispatch button(com::Dispatch(bar.get("Controls")).call("Add", {}, {{"Type", 1}}));
  button.put("Caption", std::string("&Go"));
  com::Dispatch events(app.get("Events"));
  auto first = com::make<CountingSink>("Click");
  auto second = com::make<CountingSink>("Click");
  com::Connection a(com::Dispatch(events.get("CommandBarEvents", {com::Variant(button.get())})).get(),
                    vbide::IID_CommandBarControlEvents, first->unknown());
  com::Connection b(com::Dispatch(events.get("CommandBarEvents", {com::Variant(button.get())})).get(),
                    vbide::IID_CommandBarControlEvents, second->unknown());
  ASSERT_TRUE(ide.click("Go", "Mine"));
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(second->calls, 1);
  button.call("Delete");
  EXPECT_FALSE(ide.click("Go", "Mine"));
  EXPECT_EQ(first->calls, 1);
  ide.quit();
  EXPECT_EQ(ide.bar("Mine"), nullptr);  // temporary: dropped when the host closes
  EXPECT_NE(ide.bar("Tools"), nullptr);
}

TEST_F(ModelTest, BasicIdeQueriesRaise91WithoutASelectedComponent) {
  vbide::Ide ide(vbide::Kind::VBE);
  com::Dispatch app(static_cast<IDispatch*>(&ide));
  try {
    app.get("SelectedVBComponent");
    FAIL() << "no component is selected";
  } catch (const com::Error& e) {
    EXPECT_EQ(vb_number(e), 91);
  }
  ide.select_component("C:\\p\\Form1.frm");
  EXPECT_EQ(com::Dispatch(app.get("SelectedVBComponent")).call("FileNames", {1}).to_string(), "C:\\p\\Form1.frm");
  ide.last_used_path = "C:\\p";
  EXPECT_EQ(app.get("LastUsedPath").to_string(), "C:\\p");
  // The environment's members are not the Basic IDE's.
  EXPECT_THROW(app.get("SelectedItems"), com::Error);
}

TEST_F(ModelTest, EnvironmentReportsSelectionChangesAndItsDocumentsProjectItem) {
  vbide::Ide ide(vbide::Kind::DTE);
  com::Dispatch app(static_cast<IDispatch*>(&ide));
  ide.add_project({"J", vbide::kJavaProjectKind, {}});
  ASSERT_TRUE(ide.add_item("J", "C:\\j\\A.java"));
  EXPECT_FALSE(ide.add_item("X", "C:\\j\\B.java"));
  auto sink = com::make<CountingSink>("OnChange");
  com::Connection c(com::Dispatch(com::Dispatch(app.get("Events")).get("SelectionEvents")).get(), vbide::IID_SelectionEvents,
                    sink->unknown());
  EXPECT_EQ(com::Dispatch(app.get("SelectedItems")).get("Count").to_i4(), 0);
  ASSERT_TRUE(ide.select("J", "C:\\j\\A.java"));
  EXPECT_FALSE(ide.select("J", "C:\\j\\nothere.java"));
  ide.select_none();
  EXPECT_EQ(sink->calls, 2);
  ASSERT_TRUE(ide.select("J", ""));
  com::Dispatch item(com::Dispatch(app.get("SelectedItems")).call("Item", {1}));
  EXPECT_EQ(com::Dispatch(item.get("Project")).get("Kind").to_string(), vbide::kJavaProjectKind);
  EXPECT_THROW(item.get("ProjectItem"), com::Error);  // the project itself is selected
  EXPECT_THROW(app.get("ActiveDocument"), com::Error);
  ide.open_document("C:\\j\\A.java");
  com::Dispatch pi(com::Dispatch(app.get("ActiveDocument")).get("ProjectItem"));
  EXPECT_EQ(pi.get("Kind").to_string(), vbide::kJavaItemKind);
  EXPECT_EQ(pi.call("FileNames", {1}).to_string(), "C:\\j\\A.java");
  ide.open_document("C:\\elsewhere.txt");
  EXPECT_THROW(com::Dispatch(app.get("ActiveDocument")).get("ProjectItem"), com::Error);
}

TEST_F(ModelTest, CommandBarRefusalsCarryTheIdesNumbers) {
  vbide::Ide ide(vbide::Kind::VBE);
  com::Dispatch app(static_cast<IDispatch*>(&ide));
  com::Dispatch bar(com::Dispatch(app.get("CommandBars")).call("Add", {}, {{"Name", std::string("Mine")}}));
  com::Dispatch controls(bar.get("Controls"));
  com::Dispatch popup(controls.call("Add", {}, {{"Type", 10}}));
  com::Dispatch button(controls.call("Add", {}, {{"Type", 1}}));
  com::Dispatch gone(controls.call("Add", {}, {{"Type", 1}}));
  gone.call("Delete");
  struct Case {
    const char* what;
    std::function<void()> call;
    HRESULT number;
  } cases[] = {
      {"Style of a popup", [&] { popup.put("Style", 1); }, static_cast<HRESULT>(0x800A01B6)},
      {"CommandBar of a button", [&] { button.get("CommandBar"); }, static_cast<HRESULT>(0x800A01B6)},
      {"Controls of a button", [&] { button.get("Controls"); }, static_cast<HRESULT>(0x800A01B6)},
      {"Item without such a control", [&] { controls.call("Item", {std::string("Nothing")}); }, static_cast<HRESULT>(0x800A0005)},
      {"Item past the end", [&] { controls.call("Item", {9}); }, static_cast<HRESULT>(0x800A0005)},
      {"a control of type 4", [&] { controls.call("Add", {}, {{"Type", 4}}); }, static_cast<HRESULT>(0x800A0005)},
      {"a deleted control deleted again", [&] { gone.call("Delete"); }, E_FAIL},
  };
  for (const Case& k : cases) {
    try {
      k.call();
      ADD_FAILURE() << k.what << " was not refused";
    } catch (const com::Error& e) {
      EXPECT_EQ(e.number(), k.number) << k.what << ": " << e.description();
    }
  }
  // A caption given exactly wins over an earlier one that matches only without its '&'.
  button.put("Caption", std::string("&Go"));
  com::Dispatch exact(controls.call("Add", {}, {{"Type", 1}}));
  exact.put("Caption", std::string("Go"));
  EXPECT_EQ(com::Dispatch(controls.call("Item", {std::string("Go")})).get(), exact.get());
  EXPECT_EQ(com::Dispatch(controls.call("Item", {std::string("go")})).get(), button.get());
}

}  // namespace
