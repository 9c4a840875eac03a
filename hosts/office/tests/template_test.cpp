// Word's template files: what a template carries, and damaged files refused whole.
#include <gtest/gtest.h>

#include "office/host.h"

namespace {

TEST(TemplateFile, ReadsPopupsWithTheirButtonsAndWritesThemBack) {
  auto parsed = office::parse_template(
      "; written by the configuration program\r\n\r\npopup\tMenu Bar\t&Vandrel\tVandrel Menu\r\n"
      "button\tCheck &Out...\tCheck Out\r\nbutton\t\t\npopup\tStandard\tx\ty");
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.popups.size(), 2u);
  EXPECT_EQ(parsed.popups[0].bar, "Menu Bar");
  EXPECT_EQ(parsed.popups[0].caption, "&Vandrel");
  EXPECT_EQ(parsed.popups[0].tag, "Vandrel Menu");
  ASSERT_EQ(parsed.popups[0].buttons.size(), 2u);
  EXPECT_EQ(parsed.popups[0].buttons[0], std::make_pair(std::string("Check &Out..."), std::string("Check Out")));
  EXPECT_EQ(parsed.popups[1].buttons.size(), 0u);
  auto again = office::parse_template(office::write_template(parsed.popups));
  EXPECT_EQ(again.popups.size(), 2u);
  EXPECT_EQ(again.popups[0].buttons, parsed.popups[0].buttons);
}

TEST(TemplateFile, ADamagedFileIsRefusedWholeNamingItsLine) {
  struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"button\ta\tb\n", "line 1 is not understood"},                       // a button before any popup
      {"popup\tMenu Bar\t&V\tV\nbutton\ta\n", "line 2 is not understood"},   // a field missing
      {"popup\t\t&V\tV\n", "line 1 is not understood"},                      // no bar
      {"popup\tMenu Bar\t&V\tV\textra\n", "line 1 is not understood"},
      {"\n\nsomething else", "line 3 is not understood"},
  };
  for (auto& c : cases) {
    auto parsed = office::parse_template(c.text);
    EXPECT_EQ(parsed.error, c.error) << c.text;
    EXPECT_TRUE(parsed.popups.empty());
  }
}

}  // namespace
