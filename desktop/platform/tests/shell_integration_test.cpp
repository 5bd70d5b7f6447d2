#include "desktop/platform/shell_integration.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/process/tests/test_support.h"
#include "desktop/platform/desktop_entry.h"
#include "desktop/platform/self_update.h"

namespace zazava::platform {
namespace {

using process::testing::TempDir;
using namespace std::chrono_literals;

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of stand-in tools that record their arguments, one per line, in
// "<tool>.args" and answer with a fixed output and exit code.
class FakeTools {
 public:
  explicit FakeTools(const std::filesystem::path& dir) : dir_(dir / "bin") {
    std::filesystem::create_directories(dir_);
  }
  void add(const std::string& name, const std::string& output = "", int exit_code = 0) {
    auto path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \""
                        << (dir_ / (name + ".args")).string() << "\"\nprintf '%s' '" << output
                        << "'\nexit " << exit_code << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  std::string args_of(const std::string& name) const { return read_text(dir_ / (name + ".args")); }
  ShellContext context(const std::filesystem::path& root) const {
    ShellContext c;
    c.paths = resolve_app_paths({{"HOME", root.string()}});
    c.executable = "/opt/Zazava Apps/zazava";
    c.env = {{"PATH", dir_.string()}, {"ZAZAVA_ADMIN_TOKEN", "secret"}};
    return c;
  }

 private:
  std::filesystem::path dir_;
};

TEST(DesktopEntryTest, ExecArgumentsAreQuotedByTheDesktopEntryRules) {
  struct Case {
    std::string in, out;
  };
  for (const auto& c : std::vector<Case>{{"/usr/bin/zazava", "/usr/bin/zazava"},
                                         {"%u", "%u"},
                                         {"/opt/My Apps/zazava", "\"/opt/My Apps/zazava\""},
                                         {"a\"b", "\"a\\\\\"b\""},
                                         {"$HOME", "\"\\\\$HOME\""},
                                         {"50%", "\"50%%\""},
                                         {"", "\"\""}}) {
    EXPECT_EQ(quote_exec_argument(c.in), c.out) << c.in;
  }
  EXPECT_EQ(desktop_entry_text("Zazava", {"/bin/z", "%u"}, {"NoDisplay=true"}),
            "[Desktop Entry]\nType=Application\nName=Zazava\nExec=/bin/z %u\nNoDisplay=true\n");
}

TEST(ShellIntegrationTest, AutostartEntryIsWrittenCheckedAndRemoved) {
  TempDir tmp;
  FakeTools tools(tmp.path());
  auto autostart = make_linux_autostart(tools.context(tmp.path()));
  EXPECT_FALSE(autostart->is_enabled());
  ASSERT_TRUE(autostart->enable());
  EXPECT_TRUE(autostart->is_enabled());
  auto entry = read_text(tmp.path() / ".config/autostart/ai.zazava.tolmen.desktop");
  EXPECT_NE(entry.find("Exec=\"/opt/Zazava Apps/zazava\"\n"), std::string::npos) << entry;
  ASSERT_TRUE(autostart->disable());
  EXPECT_FALSE(autostart->is_enabled());
  EXPECT_TRUE(autostart->disable());  // already gone is fine
}

TEST(ShellIntegrationTest, AutostartEntriesSwitchedOffByTheSessionCountAsDisabled) {
  TempDir tmp;
  FakeTools tools(tmp.path());
  auto autostart = make_linux_autostart(tools.context(tmp.path()));
  const auto file = tmp.path() / ".config/autostart/ai.zazava.tolmen.desktop";
  ASSERT_TRUE(autostart->enable());
  const auto original = read_text(file);
  for (const auto* edit : {"Hidden=true\n", "X-GNOME-Autostart-enabled = false\r\n"}) {
    std::ofstream(file) << original << edit;
    EXPECT_FALSE(autostart->is_enabled()) << edit;
  }
  // The same key in an action group says nothing about the entry.
  std::ofstream(file) << original << "[Desktop Action x]\nHidden=true\n";
  EXPECT_TRUE(autostart->is_enabled());
  std::ofstream(file) << original << "Hidden=true\n";
  ASSERT_TRUE(autostart->enable());
  EXPECT_TRUE(autostart->is_enabled());
}

TEST(ShellIntegrationTest, DeepLinkSchemeIsRegisteredThroughXdgMime) {
  TempDir tmp;
  FakeTools tools(tmp.path());
  auto missing = make_linux_deep_links(tools.context(tmp.path()), {})->register_scheme("zazava");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "xdg-mime is not installed");

  tools.add("xdg-mime");
  ASSERT_TRUE(make_linux_deep_links(tools.context(tmp.path()), {})->register_scheme("zazava"));
  EXPECT_EQ(tools.args_of("xdg-mime"),
            "default\nai.zazava.tolmen.desktop\nx-scheme-handler/zazava\n");
  auto entry = read_text(tmp.path() / ".local/share/applications/ai.zazava.tolmen.desktop");
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/zazava;\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Exec=\"/opt/Zazava Apps/zazava\" %u\n"), std::string::npos) << entry;

  EXPECT_EQ(deep_links_in({"--flag", "zazava://pair?code=1", "zazava-mcp-app://x", "https://a"}),
            (std::vector<std::string>{"zazava://pair?code=1"}));
}

// The links of the start are kept; those of later launches reach every
// listener, and a launch without links reaches none.
TEST(ShellIntegrationTest, DeepLinksOfLaterLaunchesReachTheListeners) {
  TempDir tmp;
  FakeTools tools(tmp.path());
  auto links = make_linux_deep_links(tools.context(tmp.path()),
                                     {"--zazava-open-workspace", "/w", "zazava://import/v1?a=1"});
  EXPECT_EQ(links->current(), (std::vector<std::string>{"zazava://import/v1?a=1"}));
  std::vector<std::vector<std::string>> heard;
  links->listen([&](const std::vector<std::string>& batch) { heard.push_back(batch); });
  links->listen([&](const std::vector<std::string>& batch) { heard.push_back(batch); });
  EXPECT_TRUE(links->deliver({"--zazava-open-workspace", "/w"}).empty());
  EXPECT_TRUE(heard.empty());
  const std::vector<std::string> batch{"zazava://a", "zazava://b"};
  EXPECT_EQ(links->deliver({"zazava://a", "--x", "zazava://b"}), batch);
  EXPECT_EQ(heard, (std::vector<std::vector<std::string>>{batch, batch}));
}

TEST(ShellIntegrationTest, NotificationsGoThroughNotifySendWithArgvOnly) {
  TempDir tmp;
  FakeTools tools(tmp.path());
  auto unavailable = make_linux_notifier(tools.context(tmp.path()))->notify("t", "b");
  ASSERT_FALSE(unavailable);
  EXPECT_EQ(unavailable.error(), "notifications unavailable: notify-send is not installed");

  tools.add("notify-send");
  ASSERT_TRUE(
      make_linux_notifier(tools.context(tmp.path()))->notify("-t 0 $(id)", "done; rm -rf /"));
  EXPECT_EQ(tools.args_of("notify-send"), "--app-name=Zazava\n--\n-t 0 $(id)\ndone; rm -rf /\n");

  tools.add("notify-send", "", 1);  // no notification service
  auto failed = make_linux_notifier(tools.context(tmp.path()))->notify("t", "b");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "notification failed: notify-send exit code 1");
}

TEST(ShellIntegrationTest, OpenerHandsOneArgumentToXdgOpenAndRefusesOptions) {
  TempDir tmp;
  FakeTools tools(tmp.path());
  tools.add("xdg-open");
  auto opener = make_linux_opener(tools.context(tmp.path()));
  ASSERT_TRUE(opener->open("https://example.invalid/a b?c=$(d)"));
  EXPECT_TRUE(process::testing::eventually(
      [&] { return tools.args_of("xdg-open") == "https://example.invalid/a b?c=$(d)\n"; }, 5s));
  EXPECT_FALSE(opener->open("--help"));
  EXPECT_FALSE(opener->open(""));
}

TEST(ShellIntegrationTest, DialogsUseZenityOrSayTheyAreUnavailable) {
  TempDir tmp;
  FakeTools tools(tmp.path());
  auto none = make_linux_dialogs(tools.context(tmp.path()));
  auto confirm = none->confirm("Quit?", "Work is running");
  ASSERT_FALSE(confirm);
  EXPECT_EQ(confirm.error(), "dialogs unavailable: neither zenity nor kdialog is installed");

  tools.add("zenity", "/home/u/a.txt\n/home/u/b c.txt\n");
  auto dialogs = make_linux_dialogs(tools.context(tmp.path()));
  FileDialogOptions pick_many;
  pick_many.title = "Pick";
  pick_many.multiple = true;
  auto files = dialogs->choose_files(pick_many);
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, (std::vector<std::filesystem::path>{"/home/u/a.txt", "/home/u/b c.txt"}));
  EXPECT_EQ(tools.args_of("zenity"),
            "--file-selection\n--title=Pick\n--separator=\n\n--multiple\n");

  tools.add("zenity", "", 1);  // the user pressed Cancel
  dialogs = make_linux_dialogs(tools.context(tmp.path()));
  FileDialogOptions pick_one;
  pick_one.title = "Pick";
  auto cancelled = dialogs->choose_files(pick_one);
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->empty());
  auto no = dialogs->confirm("Quit?", "<b>sure</b>");
  ASSERT_TRUE(no);
  EXPECT_FALSE(*no);
  EXPECT_EQ(tools.args_of("zenity"),
            "--question\n--title=Quit?\n--text=<b>sure</b>\n--no-markup\n");
}

TEST(ShellIntegrationTest, ProcessControlAsksTheLoopToExitAndRemembersRestarts) {
  std::vector<int> exits;
  auto control = make_linux_process_control([&](int code) { exits.push_back(code); });
  control->exit(3);
  EXPECT_FALSE(control->restart_requested());
  EXPECT_FALSE(finish_restart_if_requested(*control, "/nonexistent", {}));
  control->restart();
  EXPECT_TRUE(control->restart_requested());
  EXPECT_EQ(exits, (std::vector<int>{3, 0}));
  auto failed = finish_restart_if_requested(*control, "/nonexistent/zazava", {"a"});
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->starts_with("failed to restart /nonexistent/zazava: ")) << *failed;
}

TEST(ShellIntegrationTest, SelfUpdateHelperEntryClaimsNoProcess) {
  UpdateConfig config{"ai.zazava.tolmen", "0.1.14", "", "Zazava.exe", {"Zazava.exe"}, "", {"", ""}};
  EXPECT_FALSE(run_self_update_helper_entry(config, {}));
  EXPECT_FALSE(run_self_update_helper_entry(config, {"--update-helper"}));
}

}  // namespace
}  // namespace zazava::platform
