#include "common/util/atomic_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "common/util/tests/file_size_limit.h"

namespace zazava {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("atomic-file-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(AtomicFileTest, ReplacesContentsAndLeavesNoTemporaryFile) {
  const auto path = dir_ / "state.json";
  ASSERT_TRUE(write_file_atomically(path, "first"));
  ASSERT_TRUE(write_file_atomically(path, "second"));
  EXPECT_EQ(read_file(path).value(), "second");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_))
    ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(AtomicFileTest, AppliesTheModeWhateverTheUmask) {
  const auto path = dir_ / "token";
  const mode_t old_mask = ::umask(0);
  ASSERT_TRUE(write_file_atomically(path, "secret", 0600));
  ::umask(old_mask);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, ReportsAMissingFolderAndAMissingFile) {
  EXPECT_FALSE(write_file_atomically(dir_ / "absent" / "file", "x"));
  const auto missing = read_file(dir_ / "absent.json");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("absent.json"), std::string::npos);
}

// The system would take the path only up to the NUL and write "launcher.sh".
TEST_F(AtomicFileTest, RefusesAPathWithNulAndWritesNothing) {
  const std::filesystem::path path = (dir_ / "launcher.sh").native() + std::string("\0.evil", 6);
  const auto written = write_file_atomically(path, "echo evil");
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("path contains a NUL character"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(AtomicFileTest, AUserFileKeepsItsModeAndItsLink) {
  struct Case {
    const char* name;
    std::optional<unsigned> existing_mode;  // none: the file is new
    bool through_link;
    unsigned expected_mode;
  };
  for (const Case& c :
       {Case{"new", std::nullopt, false, 0640u}, Case{"group-readable", 0664u, false, 0664u},
        Case{"private", 0600u, false, 0600u}, Case{"linked", 0644u, true, 0644u}}) {
    SCOPED_TRACE(c.name);
    const auto target = dir_ / (std::string(c.name) + ".real");
    const auto path = c.through_link ? dir_ / c.name : target;
    if (c.existing_mode) {
      ASSERT_TRUE(write_file_atomically(target, "old", *c.existing_mode));
      if (c.through_link) std::filesystem::create_symlink(target.filename(), path);
    }
    ASSERT_TRUE(replace_user_file_atomically(path, "new", 0640));
    EXPECT_EQ(read_file(target).value_or(""), "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected_mode);
    EXPECT_EQ(std::filesystem::is_symlink(path), c.through_link);
  }
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
  const auto path = dir_ / "config.toml";
  ASSERT_TRUE(write_file_atomically(path, "model = \"old\"\n", 0644));
  {
    testing::FileSizeLimit limit(16);
    auto written = replace_user_file_atomically(path, std::string(4096, 'x'), 0600);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("cannot write"), std::string::npos) << written.error();
  }
  EXPECT_EQ(read_file(path).value_or(""), "model = \"old\"\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_))
    ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace zazava
