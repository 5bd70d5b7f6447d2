#include "zelm/server/parent_watch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace zelm::server {
namespace {

TEST(ParentWatchTest, ParsesParentPids) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {{" 1234 ", 1234},      {"+42", 42},          {"0", std::nullopt},
                        {"12a", std::nullopt}, {"-5", std::nullopt}, {"4294967296", std::nullopt},
                        {"", std::nullopt},    {"+", std::nullopt},  {"4294967295", 4294967295u}};
  for (const auto& c : cases)
    EXPECT_EQ(parse_parent_pid(c.text), c.expected) << c.text;
}

TEST(ParentWatchTest, ReadsTheFirstUsableVariable) {
  using config::fixed_environment;
  EXPECT_EQ(read_parent_pid(
                fixed_environment({{"ZAZAVA_ZELM_PARENT_PID", "0"}, {"ZAZAVA_PARENT_PID", "777"}})),
            (std::pair<std::string, std::uint32_t>{"ZAZAVA_PARENT_PID", 777}));
  EXPECT_EQ(read_parent_pid(
                fixed_environment({{"ZAZAVA_ZELM_PARENT_PID", "5"}, {"ZAZAVA_PARENT_PID", "6"}})),
            (std::pair<std::string, std::uint32_t>{"ZAZAVA_ZELM_PARENT_PID", 5}));
  EXPECT_FALSE(read_parent_pid(fixed_environment({{"ZAZAVA_ZELM_PARENT_PID", "12a"}})));
}

TEST(ParentWatchTest, ExecutableKeysAndLiveness) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("zelm-exe-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::create_symlink("/bin/sh", dir / "Link");
  EXPECT_EQ(normalize_executable_path((dir / "Link").string()),
            normalize_executable_path("/bin/sh"));
  EXPECT_FALSE(normalize_executable_path((dir / "missing").string()));
  std::filesystem::remove_all(dir);

  const auto self = normalize_executable_path("/proc/self/exe");
  ASSERT_TRUE(self);
  EXPECT_TRUE(parent_is_alive(static_cast<std::uint32_t>(::getpid()), std::nullopt));
  EXPECT_TRUE(parent_is_alive(static_cast<std::uint32_t>(::getpid()), self));
  EXPECT_FALSE(parent_is_alive(static_cast<std::uint32_t>(::getpid()), std::string("/bin/other")));
  EXPECT_FALSE(parent_is_alive(4194304 + 12345, std::nullopt));
}

}  // namespace
}  // namespace zelm::server
