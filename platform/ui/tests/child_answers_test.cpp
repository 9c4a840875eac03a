// The answers that a test's script gives the child processes it starts, through the answers file.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "fake_dialog.h"
#include "testsupport/machine_root.h"
#include "testsupport/programs.h"
#include "testsupport/scripted_user.h"
#include "ui/answers.h"
#include "ui/user.h"
#include "ui/winui.h"
#include "win/machine.h"
#include "win/winenv.h"

using namespace ui;
using uitest::Captured;
using testsupport::run_build_program;

namespace {

constexpr const char* kChild = "vdui_child";
constexpr int kDialogId = 129;  // the fake dialog's


// A user that names the given user for its children.
struct Naming : DefaultUser {
  explicit Naming(std::string v) : value(std::move(v)) {}
  std::string child_user() const override { return value; }
  std::string value;
};

std::string message_style(unsigned style) { return std::to_string(style); }

std::optional<std::string> child_variable() {
  for (const std::string& e : win::child_environment())
    if (e.rfind(std::string(kChildUserVariable) + "=", 0) == 0) return e.substr(std::string(kChildUserVariable).size() + 1);
  return std::nullopt;
}

bool contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace

TEST(ChildAnswers, AreTakenInOrderAcrossTwoChildrenAndThisProcess) {
  testsupport::ScriptedUserScope scope;
  scope->expect_message("first", IDYES);
  scope->expect_folder("C:\\picked");
  scope->expect_message("in the test", IDOK);
  scope->expect_dialog(kDialogId, {Step::set_text(uitest::kName, "new name"), Step::set_check(uitest::kReserved, 1),
                                           Step::press(IDOK)});

  auto one = run_build_program(kChild, {"message", "first question", message_style(MB_YESNO), "folder", "Pick"});
  EXPECT_EQ(one.code, 0) << one.err;
  EXPECT_EQ(one.out, "message 6\nfolder 1 C:\\picked\n");
  EXPECT_EQ(scope->remaining(), 2u);

  EXPECT_EQ(MessageBoxA(nullptr, "Shown in the test", "Test", MB_OK), IDOK);

  auto two = run_build_program(kChild, {"dialog", std::to_string(kDialogId)});
  EXPECT_EQ(two.code, 0) << two.err;
  EXPECT_EQ(two.out, "dialog 1 new name 1\n");
  scope.expect_done();
  auto shown = scope->shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_NE(shown[0].find("[child "), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find(" vdui_child] MessageBox"), std::string::npos) << shown[0];
  EXPECT_EQ(shown[2].find("[child"), std::string::npos) << shown[2];
}

TEST(ChildAnswers, AnUnexpectedPromptInAChildFailsTheTestNamingIt) {
  Captured c;
  c.user->expect_message("something else", IDOK);
  auto r = run_build_program(kChild, {"message", "Delete everything?", message_style(MB_YESNO)});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "message 7\n") << "the child gets the default answer, No";
  c.user->sync();
  ASSERT_EQ(c.failures.size(), 1u) << c.all();
  EXPECT_NE(c.failures[0].find("vdui_child] unexpected prompt MessageBox \"Child\": Delete everything?"), std::string::npos)
      << c.failures[0];
  EXPECT_NE(c.failures[0].find("the script expects MessageBox with \"something else\""), std::string::npos) << c.failures[0];
  EXPECT_EQ(c.user->remaining(), 1u) << "an unexpected prompt takes nothing";
}

TEST(ChildAnswers, MismatchesOfAChildAreReportedLikeThoseOfTheTest) {
  struct Case {
    const char* name;
    std::function<void(ScriptedUser&)> script;
    std::vector<std::string> args;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"no more prompts expected", [](ScriptedUser&) {}, {"message", "Sure?", "4"}, "the script expects no more prompts"},
      {"a button the box lacks", [](ScriptedUser& u) { u.expect_message("Sure", IDOK); }, {"message", "Sure?", "4"},
       "scripted answer 1 is no button of MessageBox"},
      {"an answer only the test can give",
       [](ScriptedUser& u) {
         Expectation e;
         e.kind = PromptKind::MessageBox;
         e.answer.button = IDYES;
         e.inspect = [](const Prompt&) {};
         u.expect(e);
       },
       {"message", "Sure?", "4"}, "which only the test's own process can answer"},
      {"a step that cannot be done",
       [](ScriptedUser& u) { u.expect_dialog(kDialogId, {Step::set_text(4242, "x"), Step::press(IDOK)}); },
       {"dialog", std::to_string(kDialogId)}, "step 1 (set text of 4242 to \"x\"): could not be done"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Captured c;
    k.script(*c.user);
    auto r = run_build_program(kChild, k.args);
    EXPECT_EQ(r.code, 0) << r.err;
    c.user->sync();
    ASSERT_EQ(c.failures.size(), 1u) << c.all();
    EXPECT_NE(c.failures[0].find(k.failure), std::string::npos) << c.failures[0];
    EXPECT_NE(c.failures[0].find("[child "), std::string::npos) << c.failures[0];
  }
}

TEST(ChildAnswers, AnswersFileThatIsMissingOrDamagedIsAClearErrorNeverAHang) {
  struct Case {
    const char* name;
    std::string variable;
    const char* content;  // written to ui/bad.txt when not null
    const char* error;
  };
  const std::vector<Case> cases = {
      {"missing", "answers:ui/none.txt", nullptr, "it is missing"},
      {"not an answers file", "answers:ui/bad.txt", "hello\n", "line 1: not an answers file"},
      {"cut short", "answers:ui/bad.txt", "vandrel answers 1\nconsumed\t0\nexpect\t0\tMessageBox", "the file is cut short"},
      {"bad expectation", "answers:ui/bad.txt", "vandrel answers 1\nconsumed\t0\nexpect\t0\tPopup\t0\t1\t0\t0\t\t\n",
       "line 3: unknown prompt kind \"Popup\""},
      {"steps missing", "answers:ui/bad.txt", "vandrel answers 1\nconsumed\t0\nexpect\t0\tDialog\t0\t1\t0\t2\t\t\n",
       "lacks 2 steps"},
      {"outside the machine root", "answers:../../etc/passwd", nullptr, "names no file inside the machine root"},
      {"no such user", "robot", nullptr, "names no user"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.content) testsupport::write_host_file(win::machine_root() + "/ui/bad.txt", k.content);
    auto previous = set_user(std::make_shared<Naming>(k.variable));
    auto r = run_build_program(kChild, {"message", "Sure?", message_style(MB_YESNO)});
    set_user(previous);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "message 7\n");
    EXPECT_NE(r.err.find("cannot answer MessageBox \"Child\": Sure?"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(k.error), std::string::npos) << r.err;
  }
}

TEST(ChildAnswers, AnAnswersFileDamagedWhileSharedFailsTheTestAndTheScriptGoesOnHere) {
  Captured c;
  c.user->expect_message("one", IDOK).expect_message("two", IDOK);
  auto name = c.user->child_user();
  ASSERT_EQ(name.rfind(kAnswersChildUser, 0), 0u) << name;
  testsupport::write_host_file(win::machine_root() + "/" + name.substr(std::string(kAnswersChildUser).size()), "junk\n");
  c.user->sync();
  ASSERT_EQ(c.failures.size(), 1u) << c.all();
  EXPECT_NE(c.failures[0].find("line 1: not an answers file"), std::string::npos)
      << c.failures[0];
  EXPECT_EQ(MessageBoxA(nullptr, "one", "T", MB_OK), IDOK);
  EXPECT_EQ(c.user->remaining(), 1u);
}

TEST(ChildAnswers, SeveralChildrenAtOnceTakeEachAnswerOnce) {
  testsupport::ScriptedUserScope scope;
  constexpr int kChildren = 6;
  for (int i = 0; i < kChildren; ++i) scope->expect_message("Go on", IDYES);
  std::vector<testsupport::ProgramResult> results(kChildren);
  std::vector<std::thread> threads;
  for (int i = 0; i < kChildren; ++i)
    threads.emplace_back([&, i] { results[i] = run_build_program(kChild, {"message", "Go on?", message_style(MB_YESNO)}); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "message 6\n");
  }
  scope.expect_done();
  EXPECT_EQ(scope->shown().size(), static_cast<size_t>(kChildren));
}

TEST(ChildAnswers, ChildOfTheDefaultUserGetsNoneAndOfATerminalConsoleAsksThere) {
  EXPECT_EQ(child_variable(), std::nullopt);
  {
    SetEnvironmentVariableA(kChildUserVariable, "console");
    // What the process inherited does not count: its user decides.
    EXPECT_EQ(child_variable(), std::nullopt);
    SetEnvironmentVariableA(kChildUserVariable, nullptr);
  }
  auto previous = set_user(std::make_shared<ConsoleUser>());
  EXPECT_EQ(child_variable(), std::optional<std::string>("console"));
  auto r = run_build_program(kChild, {"message", "Asked at the console", message_style(MB_OKCANCEL)});
  set_user(std::make_shared<ConsoleUser>(stdin, stderr));
  EXPECT_EQ(child_variable(), std::nullopt) << "a console user off the terminal gives its children none";
  set_user(previous);
  EXPECT_EQ(r.code, 0) << r.err;
  // The child prints the box on its terminal and reads its answer there (none here: Cancel).
  EXPECT_NE(r.out.find("== MessageBox \"Child\"\nAsked at the console\n[ok, cancel]> "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("message 2\n"), std::string::npos) << r.out;
}

TEST(ModelessForm, IsRecordedAsShownWithNoAnswerAndTakesNoExpectation) {
  Captured c;
  c.user->expect_message("later", IDOK);
  Prompt about;
  about.kind = PromptKind::Form;
  about.caption = "About Vandrel Integration";
  show_modeless(about);
  show_modeless(about);
  auto r = run_build_program(kChild, {"modeless", "From the child"});
  EXPECT_EQ(r.out, "modeless\n");
  EXPECT_TRUE(c.failures.empty()) << c.all();
  EXPECT_EQ(c.user->remaining(), 1u);
  auto shown = c.user->shown();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Form (modeless) \"About Vandrel Integration\""), 2);
  EXPECT_TRUE(contains(shown, "] Form (modeless) \"From the child\"")) << testing::PrintToString(shown);

  set_user(nullptr);
  show_modeless(about);
  EXPECT_EQ(default_user()->shown().back(), "Form (modeless) \"About Vandrel Integration\"");
  set_user(c.user);
}

TEST(AnswersFile, TextsSurviveTheRoundTrip) {
  AnswerScript s;
  s.consumed = 7;
  AnswerScript::Entry e;
  e.expectation.kind = PromptKind::Dialog;
  e.expectation.id = 3100;
  e.expectation.text = "tab\there, 100% sure\r\nnext line";
  e.expectation.answer.button = IDOK;
  e.expectation.answer.ok = true;
  e.expectation.answer.path = "C:\\a b\\c";
  e.expectation.steps = {Step::set_text(3101, "a\tcomment\n"), Step::set_check(3102, 1), Step::select(7, 2),
                         Step::page(1), Step::press(IDOK)};
  e.local = true;
  s.pending.push_back(e);
  s.pending.push_back(AnswerScript::Entry{});
  s.shown = {"[child 1 x] MessageBox: %0A"};
  s.failures = {"line\none"};

  AnswerScript back;
  std::string error;
  ASSERT_TRUE(parse_answers(format_answers(s), back, error)) << error;
  EXPECT_EQ(format_answers(back), format_answers(s));
  ASSERT_EQ(back.pending.size(), 2u);
  EXPECT_EQ(back.pending[0].expectation.text, e.expectation.text);
  EXPECT_EQ(back.pending[0].expectation.steps[0].text, "a\tcomment\n");
  EXPECT_TRUE(back.pending[0].local);
  EXPECT_EQ(back.shown, s.shown);
  EXPECT_EQ(back.failures, s.failures);
  EXPECT_EQ(back.consumed, 7u);
}

TEST(AnswersFile, NamesStayInsideTheMachineRoot) {
  for (const char* good : {"ui/a.txt", "a", "x/y/z"}) EXPECT_TRUE(valid_answers_name(good)) << good;
  for (const char* bad : {"", "/etc/passwd", "../a", "ui/../../a", "ui//a", "./a", "ui/", "a\\b", "a\nb"})
    EXPECT_FALSE(valid_answers_name(bad)) << bad;
}

TEST(ChildAnswers, AProgramAtATerminalKeepsTheUserItsParentNamed) {
  auto scripted = std::make_shared<ScriptedUser>(nullptr);
  set_user(scripted);
  SetEnvironmentVariableA(kChildUserVariable, "answers:ui/from-the-parent.txt");
  use_console_user();
  EXPECT_EQ(&current_user(), scripted.get());
  SetEnvironmentVariableA(kChildUserVariable, nullptr);
  use_console_user();
  EXPECT_EQ(current_user().child_user(), "console");
  set_user(nullptr);
}
