#include "common/util/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

namespace zazava {
namespace {

namespace fs = std::filesystem;
using Kind = FileReadError::Kind;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("regular-file-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  fs::path dir_;
};

TEST_F(RegularFileTest, ReadsARegularFileUpToItsBound) {
  EXPECT_EQ(read_regular_file(write("empty", ""), 0).value(), "");
  EXPECT_EQ(read_regular_file(write("exact", "12345678"), 8).value(), "12345678");
  const auto over = read_regular_file(write("over", "123456789"), 8);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, Kind::too_large);
  EXPECT_EQ(over.error().size, 9u);
  EXPECT_EQ(over.error().text(), "file is larger than 8 bytes");
  // Through a link to a regular file, as every caller that resolves links
  // itself still expects.
  fs::create_symlink(dir_ / "exact", dir_ / "link");
  EXPECT_EQ(read_regular_file(dir_ / "link", 8).value(), "12345678");
}

// Paths a user may name that must neither block, nor fill memory, nor be
// read as some other file. Each case returns at once with its refusal.
TEST_F(RegularFileTest, RefusesWhatIsNoRegularFileOrTooLarge) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir_ / "link-to-fifo");
  const fs::path sparse = dir_ / "sparse";
  // A terabyte of nothing: reading it whole would never end.
  ASSERT_EQ(::truncate(write("sparse", "").c_str(), 1LL << 40), 0);
  write("launcher.sh", "echo short");
  const std::string with_nul = (dir_ / "launcher.sh").native() + std::string("\0.evil", 6);

  struct Case {
    std::string name;
    fs::path path;
    Kind kind;
    int system_error = 0;
  };
  const Case cases[] = {
      {"FIFO", fifo, Kind::not_regular},
      {"link to a FIFO", dir_ / "link-to-fifo", Kind::not_regular},
      {"/dev/zero", "/dev/zero", Kind::not_regular},
      {"a folder", dir_, Kind::not_regular, EISDIR},
      {"a sparse terabyte", sparse, Kind::too_large},
      {"a path with NUL", with_nul, Kind::path_has_nul},
      {"a missing file", dir_ / "missing", Kind::open_failed, ENOENT},
      // /proc states size 0 for a file longer than the bound: the bound holds
      // on the bytes read, as for a file that grows while it is read.
      {"a file longer than it states", "/proc/self/maps", Kind::too_large},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const auto read = read_regular_file(one.path, 16);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, one.kind);
    EXPECT_EQ(read.error().system_error, one.system_error);
  }
  EXPECT_EQ(read_regular_file(sparse, 16).error().size, 1ull << 40);
  EXPECT_EQ(read_regular_file(fifo, 16).error().text(), "not a regular file");
  EXPECT_EQ(read_regular_file(with_nul, 16).error().text(), "path contains a NUL character");
  EXPECT_EQ(read_regular_file(dir_ / "missing", 16).error().text(), "No such file or directory");
}

}  // namespace
}  // namespace zazava
