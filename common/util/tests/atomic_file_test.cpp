#include "common/util/atomic_file.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zazava
