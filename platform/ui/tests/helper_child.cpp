// A child process for the tests of the answers that a parent's script gives its children: shows
// the prompts its arguments name and prints each answer on a line of its own.
//   message <text> <style> | folder <title> | dialog <template id> | modeless <caption>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_dialog.h"
#include "ui/user.h"
#include "ui/winui.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string what = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vdui_child: %s needs an argument\n", what.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (what == "message") {
      const std::string text = next();
      const unsigned style = static_cast<unsigned>(std::stoul(next()));
      std::printf("message %d\n", MessageBoxA(nullptr, text.c_str(), "Child", style));
    } else if (what == "folder") {
      ui::Prompt p;
      p.kind = ui::PromptKind::FolderBrowser;
      p.text = next();
      ui::Answer a = ui::current_user().ask(p);
      std::printf("folder %d %s\n", a.ok ? 1 : 0, a.path.c_str());
    } else if (what == "dialog") {
      uitest::FakeDialog d(std::stoi(next()));
      ui::current_user().drive(d);
      std::printf("dialog %d %s %d\n", d.result, d.name.c_str(), d.reserved);
    } else if (what == "modeless") {
      ui::Prompt p;
      p.kind = ui::PromptKind::Form;
      p.caption = next();
      ui::show_modeless(p);
      std::printf("modeless\n");
    } else {
      std::fprintf(stderr, "vdui_child: unknown prompt %s\n", what.c_str());
      return 2;
    }
    std::fflush(stdout);
  }
  return 0;
}
