#include "common/util/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace zazava {
namespace {

class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("private-folder-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ::chmod(root_.c_str(), 0755);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  static unsigned mode_of(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

  std::filesystem::path root_;
};

TEST_F(PrivateFolderTest, CreatesEveryMissingFolder0700WhateverTheUmask) {
  const mode_t old_mask = ::umask(0);
  auto made = ensure_private_dir(root_ / "a" / "b" / "c");
  ::umask(old_mask);
  ASSERT_TRUE(made) << made.error();
  for (const auto& folder : {root_ / "a", root_ / "a" / "b", root_ / "a" / "b" / "c"}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
  // A folder above that existed already is not ours to change.
  EXPECT_EQ(mode_of(root_), 0755u);
}

TEST_F(PrivateFolderTest, TightensAnOpenFolderLeftByAnEarlierRun) {
  std::filesystem::create_directories(root_ / "open");
  ::chmod((root_ / "open").c_str(), 0755);
  ASSERT_TRUE(ensure_private_dir(root_ / "open"));
  EXPECT_EQ(mode_of(root_ / "open"), 0700u);
}

TEST_F(PrivateFolderTest, RefusesAPathThroughAFile) {
  std::ofstream(root_ / "file") << "x";
  for (const auto& path : {root_ / "file", root_ / "file" / "sub"}) {
    auto made = ensure_private_dir(path);
    ASSERT_FALSE(made) << path;
    EXPECT_TRUE(made.error().starts_with("Failed to create ")) << made.error();
  }
}

}  // namespace
}  // namespace zazava
