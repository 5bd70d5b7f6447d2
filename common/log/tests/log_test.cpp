#include "common/log/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

namespace zazava::log {
namespace {

std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zazava-log-XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  return pattern;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class LogFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = make_temp_folder(); }
  void TearDown() override { std::filesystem::remove_all(root_); }

  LogSettings desktop_settings() const {
    LogSettings settings;
    settings.folder = root_ / "ai.zazava.tolmen" / "logs";
    settings.file_stem = "zazava";
    settings.webview_file_stem = "zazava-webview";
    settings.write_to_stdout = false;
    return settings;
  }

  std::filesystem::path root_;
};

TEST_F(LogFilesTest, RoutesWebviewTargetsToTheirOwnFileAndFormatsLines) {
  const LogSettings settings = desktop_settings();
  ASSERT_TRUE(init_logging(settings));

  logger("zazava_lib::app")->info("[zazava app] started pid={}", 42);
  logger("zazava_lib")->warn("[zazava app] slow");
  logger("webview:src/main.tsx:10")->error("front end failed");
  logger("webview")->info("front end ready");
  logger("webvie")->info("short target stays native");
  logger("zazava_lib")->debug("dropped below info");
  flush_logs();

  const std::string native = read_text(settings.folder / "zazava.log");
  const std::string webview = read_text(settings.folder / "zazava-webview.log");

  const std::regex line(
      R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[INFO\]\[zazava_lib::app\] \[zazava app\] started pid=42\n)");
  EXPECT_TRUE(std::regex_search(native, line)) << native;
  EXPECT_NE(native.find("[WARN][zazava_lib] [zazava app] slow\n"), std::string::npos);
  EXPECT_NE(native.find("[INFO][webvie] short target stays native"), std::string::npos);
  EXPECT_EQ(native.find("front end"), std::string::npos);
  EXPECT_EQ(native.find("dropped"), std::string::npos);
  EXPECT_NE(webview.find("[ERROR][webview:src/main.tsx:10] front end failed\n"), std::string::npos);
  EXPECT_NE(webview.find("[INFO][webview] front end ready\n"), std::string::npos);
  EXPECT_EQ(webview.find("zazava_lib"), std::string::npos);

  EXPECT_EQ(mode_of(settings.folder), 0700u);
  EXPECT_EQ(mode_of(settings.folder / "zazava.log"), 0600u);
  EXPECT_EQ(mode_of(settings.folder / "zazava-webview.log"), 0600u);
}

TEST_F(LogFilesTest, LibrariesWritingToTheDefaultLoggerLandUnderTheDefaultTarget) {
  LogSettings settings = desktop_settings();
  settings.default_target = "zazava_lib";
  ASSERT_TRUE(init_logging(settings));
  spdlog::info("[zazava bridge] serving origin=http://127.0.0.1:1");
  flush_logs();
  EXPECT_NE(read_text(settings.folder / "zazava.log")
                .find("[INFO][zazava_lib] [zazava bridge] serving origin=http://127.0.0.1:1\n"),
            std::string::npos);
}

// Text from outside (a model name sent by a client) must not be able to
// write a line that reads like a record of its own.
TEST_F(LogFilesTest, ControlCharactersInMessagesAreEscaped) {
  ASSERT_TRUE(init_logging(desktop_settings()));
  const struct {
    std::string field;
    std::string written;
  } cases[] = {
      {"m\n[2025-01-31][13:04:05][INFO][zazava_lib] forged", "m\\n[2025-01-31][13:04:05]"},
      {"m\r\nforged", "m\\r\\nforged"},
      {"m\x1b[2Jforged", "m\\u001b[2Jforged"},
      {std::string("m\0forged", 8), "m\\u0000forged"},
      {"m\x7f\u0085forged", "m\\u007f\\u0085forged"},
      {"tab\tand \u00e9 stay", "tab\tand \u00e9 stay"},
  };
  for (const auto& c : cases)
    logger("zazava_lib")->info("[zazava test] model={} end", c.field);
  flush_logs();

  const std::string text = read_text(desktop_settings().folder / "zazava.log");
  std::istringstream lines(text);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_LT(count, std::size(cases)) << text;
    EXPECT_NE(line.find("model=" + cases[count].written), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" end")) << line;
  }
  EXPECT_EQ(count, std::size(cases)) << text;
}

TEST_F(LogFilesTest, RotatesAtTheSizeLimitAndKeepsABoundedNumberOfFiles) {
  LogSettings settings = desktop_settings();
  settings.max_file_bytes = 2'000;
  settings.max_rotated_files = 2;
  ASSERT_TRUE(init_logging(settings));
  const std::string filler(100, 'x');
  for (int i = 0; i < 200; ++i)
    logger("zazava_lib")->info("[zazava test] line={} {}", i, filler);
  flush_logs();

  EXPECT_LE(std::filesystem::file_size(settings.folder / "zazava.log"), 2'000u);
  EXPECT_TRUE(std::filesystem::exists(settings.folder / "zazava.1.log"));
  EXPECT_TRUE(std::filesystem::exists(settings.folder / "zazava.2.log"));
  EXPECT_FALSE(std::filesystem::exists(settings.folder / "zazava.3.log"));
  EXPECT_NE(read_text(settings.folder / "zazava.log").find("line=199 "), std::string::npos);
  // The file opened after each rotation is as private as the first.
  for (const char* name : {"zazava.log", "zazava.1.log", "zazava.2.log"}) {
    EXPECT_EQ(mode_of(settings.folder / name), 0600u) << name;
  }
}

TEST_F(LogFilesTest, FolderThatCannotBeCreatedIsAnError) {
  std::ofstream(root_ / "blocker") << "a file where the folder should be";
  LogSettings settings = desktop_settings();
  settings.folder = root_ / "blocker" / "logs";
  const auto result = init_logging(settings);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("Failed to create"), std::string::npos) << result.error();
}

TEST(WebviewTargetTest, MatchesByPrefixOfAtLeastSevenCharacters) {
  EXPECT_TRUE(is_webview_target("webview"));
  EXPECT_TRUE(is_webview_target("webview:App.tsx:3"));
  EXPECT_FALSE(is_webview_target("webvie"));
  EXPECT_FALSE(is_webview_target("zazava_lib"));
  EXPECT_FALSE(is_webview_target("Webview"));
}

}  // namespace
}  // namespace zazava::log
