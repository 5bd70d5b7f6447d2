#include "desktop/providers/launcher_script_import.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

#include "tests/fakes/codex_fixture.h"

namespace zazava::providers {
namespace {

namespace fs = std::filesystem;

std::string base64(std::string_view text) {
  EXPECT_GE(sodium_init(), 0);
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                    text.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

TEST(SplitLauncherArgs, QuotingRules) {
  struct Case {
    std::string_view text;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {R"(-c model="gpt-5" -c model_provider=relay)",
       {"-c", "model=gpt-5", "-c", "model_provider=relay"}},
      {R"(--dir "C:\My Files\x"  -c a=b)", {"--dir", R"(C:\My Files\x)", "-c", "a=b"}},
      {R"(a^"b ^^c ^ d "" e^)", {"a\"b", "^c", " d", "e"}},
      {"\t a \t\t b ", {"a", "b"}},
      {R"("in ^"quotes^"")", {"in \"quotes\""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(split_launcher_args(c.text), c.args) << c.text;
}

TEST(LauncherProfileSlug, Cases) {
  EXPECT_EQ(launcher_profile_slug("My Launcher"), "my-launcher");
  EXPECT_EQ(launcher_profile_slug("--Work  - Profile!!"), "work-profile");
  EXPECT_EQ(launcher_profile_slug("工作配置"), "profile");
  EXPECT_EQ(launcher_profile_slug("gpt_5 工作 v2"), "gpt-5-v2");
}

class LauncherImport : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, std::string_view text) {
    fs::path path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  zazava::testing::TempDir dir_{"launcher-import"};
  settings::AppSettings settings_;
};

TEST_F(LauncherImport, ArgumentsAloneGiveAFileNamedProfile) {
  auto path = write("Work Profile.cmd",
                    "@echo off\r\nset CONFIG_ARGS=-c model=\"gpt-5\" -c model_provider=relay\r\n"
                    "set config_args=-c model=ignored\r\n");
  auto profile = profile_from_launcher_script(path, "", settings_);
  ASSERT_FALSE(profile) << "the text is what counts, not the file";
  auto text =
      "@echo off\r\nset CONFIG_ARGS=-c model=\"gpt-5\" -c model_provider=relay\r\n"
      "set config_args=-c model=ignored\r\n";
  profile = profile_from_launcher_script(path, text, settings_);
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(profile->id, "work-profile");
  EXPECT_EQ(profile->label, "Work Profile");
  EXPECT_EQ(profile->launcher_name, std::nullopt);
  EXPECT_EQ(profile->description, std::nullopt);
  EXPECT_EQ(profile->linked_model_provider, std::nullopt);
  EXPECT_EQ(profile->runtime_model_provider, "relay");
  EXPECT_EQ(profile->model, "gpt-5");
  EXPECT_EQ(profile->source_path, fs::canonical(path).string());
  EXPECT_EQ(profile->config_args,
            (std::vector<std::string>{"-c", "model=gpt-5", "-c", "model_provider=relay"}));
}

TEST_F(LauncherImport, MetadataFillsWhatTheArgumentsLeaveOut) {
  const std::string meta =
      base64(R"({"version":2,"launcher_name":"My Launcher","description":"desc",)"
             R"("placeholder_provider_name":"ph","params":{"model_provider":"linked","model":"m1",)"
             R"("model_reasoning_effort":"low","other":1},"extra":[1]})");
  const std::string text = "REM 中文注释 " + std::string(20, 'x') + "\n  rem cpm_meta_b64:" + meta +
                           "\nset config_args=-c model_provider=\n";
  auto profile = profile_from_launcher_script(write("a.bat", text), text, settings_);
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(profile->id, "my-launcher");
  EXPECT_EQ(profile->label, "My Launcher");
  EXPECT_EQ(profile->launcher_name, "My Launcher");
  EXPECT_EQ(profile->description, "desc");
  EXPECT_EQ(profile->runtime_model_provider, "") << "an empty override value still wins";
  EXPECT_EQ(profile->linked_model_provider, "linked");
  EXPECT_EQ(profile->model, "m1");
  EXPECT_EQ(profile->reasoning_effort, "low");
}

TEST_F(LauncherImport, Failures) {
  struct Case {
    std::string text;
    std::string error_prefix;
  };
  const std::vector<Case> cases = {
      {"echo\n", "missing `set CONFIG_ARGS=` in launcher script"},
      {"set CONFIG_ARGS =-c a=b\n", "missing `set CONFIG_ARGS=` in launcher script"},
      {"REM CPM_META_B64:@@@@\nset CONFIG_ARGS=\n", "invalid CPM_META_B64 payload: "},
      {"REM CPM_META_B64:eR==\nset CONFIG_ARGS=\n", "invalid CPM_META_B64 payload: "},
      {"REM CPM_META_B64:e30\nset CONFIG_ARGS=\n", "invalid CPM_META_B64 payload: "},
      {"REM CPM_META_B64:\nset CONFIG_ARGS=\n", "invalid CPM_META_B64 json: "},
      {"REM CPM_META_B64:" + base64(R"("text")") + "\n", "invalid CPM_META_B64 json: "},
      {"REM CPM_META_B64:" + base64(R"({"launcher_name":"a","launcher_name":"b"})") + "\n",
       "invalid CPM_META_B64 json: duplicate field `launcher_name`"},
  };
  for (const auto& c : cases) {
    auto profile = profile_from_launcher_script(write("x.cmd", c.text), c.text, settings_);
    ASSERT_FALSE(profile) << c.text;
    EXPECT_TRUE(profile.error().starts_with(c.error_prefix)) << profile.error();
  }
  const std::string as_string = "REM CPM_META_B64:" + base64(R"("text")") + "\n";
  EXPECT_NE(profile_from_launcher_script("x", as_string, settings_)
                .error()
                .find("struct ImportedCmdProfileMeta"),
            std::string::npos);
}

TEST_F(LauncherImport, IdsOfNewAndRepeatedImports) {
  const std::string text = "set CONFIG_ARGS=-c a=b\n";
  auto first_path = write("same.cmd", text);
  auto first = profile_from_launcher_script(first_path, text, settings_).value();
  settings_.provider_profiles.push_back(first);
  fs::create_directory(dir_.path() / "other");
  auto second_path = dir_.path() / "other" / "same.cmd";
  std::ofstream(second_path) << text;
  auto second = profile_from_launcher_script(second_path, text, settings_).value();
  EXPECT_EQ(second.id, "same-2");
  settings_.provider_profiles.push_back(second);
  fs::create_directory(dir_.path() / "third");
  auto third_path = dir_.path() / "third" / "same.cmd";
  std::ofstream(third_path) << text;
  EXPECT_EQ(profile_from_launcher_script(third_path, text, settings_).value().id, "same-3");
  // The same file again keeps its id, also through a link to it.
  fs::create_symlink(first_path, dir_.path() / "link.cmd");
  EXPECT_EQ(profile_from_launcher_script(dir_.path() / "link.cmd", text, settings_).value().id,
            "same");
  // Metadata whose params are null leaves the fallbacks empty.
  const std::string null_params =
      "REM CPM_META_B64:" + base64(R"({"params":null,"launcher_name":"  "})") + "\n" + text;
  auto plain = profile_from_launcher_script(write("np.cmd", null_params), null_params, settings_);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->label, "np");
  EXPECT_EQ(plain->linked_model_provider, std::nullopt);
  EXPECT_EQ(plain->model, std::nullopt);
}

}  // namespace
}  // namespace zazava::providers
