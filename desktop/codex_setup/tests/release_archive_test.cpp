#include "desktop/codex_setup/release_archive.h"

#include <gtest/gtest.h>

#include "desktop/codex_setup/tests/test_support.h"
#include "tests/fakes/codex_fixture.h"
#include "tests/fakes/fake_release_feed.h"

namespace zazava::codex_setup {
namespace {

namespace fs = std::filesystem;
using testing::read_file_text;
using testing::write_file;
using zazava::testing::make_tar_gz;
using zazava::testing::TarMember;
using zazava::testing::TempDir;

const std::vector<std::string> kNames = {"codex"};

std::expected<std::uint64_t, std::string> extract(const TempDir& dir, const std::string& archive,
                                                  std::uint64_t max = 1 << 20) {
  write_file(dir.path() / "release.tar.gz", archive);
  fs::remove(dir.path() / "out");
  return extract_release_member(dir.path() / "release.tar.gz", kNames, dir.path() / "out", max);
}

TEST(ReleaseArchiveTest, TakesOnlyThePlainlyNamedProgram) {
  TempDir dir;
  auto written = extract(dir, make_tar_gz({{"../codex", "escaped"},
                                           {"/abs/codex", "absolute"},
                                           {"notes/codex.txt", "text"},
                                           {"./dist/codex", "the program", 0700}}));
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, 11u);
  EXPECT_EQ(read_file_text(dir.path() / "out"), "the program");
  EXPECT_EQ(fs::status(dir.path() / "out").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  EXPECT_FALSE(fs::exists(dir.path() / "codex"));
}

TEST(ReleaseArchiveTest, LongNamesApplyToTheNextMember) {
  TempDir dir;
  const std::string long_name = std::string(120, 'd') + "/codex";
  auto written =
      extract(dir, make_tar_gz({{"././@LongLink", long_name + std::string(1, '\0'), 0644, 'L'},
                                {"ddddd-cut", "long one"}}));
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(read_file_text(dir.path() / "out"), "long one");
}

TEST(ReleaseArchiveTest, RefusesDamageSizeAndAbsence) {
  TempDir dir;
  std::string good = make_tar_gz({{"codex", std::string(5000, 'x')}});
  std::string truncated = good.substr(0, good.size() - 12);
  auto cut = extract(dir, truncated);
  ASSERT_FALSE(cut);
  EXPECT_NE(cut.error().find("is damaged"), std::string::npos) << cut.error();
  EXPECT_NE(extract(dir, "not gzip at all").error().find("is damaged"), std::string::npos);
  EXPECT_NE(extract(dir, good, 100).error().find("larger than 100 bytes"), std::string::npos);
  EXPECT_NE(extract(dir, make_tar_gz({{"other", "x"}})).error().find("holds no codex"),
            std::string::npos);
  // A destination that exists is never overwritten.
  write_file(dir.path() / "release.tar.gz", good);
  write_file(dir.path() / "out", "keep");
  EXPECT_FALSE(
      extract_release_member(dir.path() / "release.tar.gz", kNames, dir.path() / "out", 1 << 20));
  EXPECT_EQ(read_file_text(dir.path() / "out"), "keep");
}

}  // namespace
}  // namespace zazava::codex_setup
