#include "desktop/file_walks/file_walks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/fakes/codex_fixture.h"

namespace zazava::file_walks {
namespace {

namespace fs = std::filesystem;
using zazava::testing::TempDir;

void write(const fs::path& path, const std::string& content = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CopyDirectoryTest, CopiesTheTreeWithoutLinksAndFillsWhatExists) {
  TempDir dir;
  const fs::path source = dir.path() / "model";
  const fs::path target = dir.path() / "target";
  write(source / "weights.bin", "new weights");
  write(source / "nested/deeper/config.json", "{}");
  fs::create_directories(source / "empty");
  fs::create_symlink(source / "weights.bin", source / "file-link");
  fs::create_directory_symlink(source / "nested", source / "folder-link");
  write(target / "weights.bin", "old weights");
  write(target / "nested/kept.txt", "kept");

  ASSERT_TRUE(copy_directory_recursive(source, target));
  EXPECT_EQ(read(target / "weights.bin"), "new weights");
  EXPECT_EQ(read(target / "nested/deeper/config.json"), "{}");
  EXPECT_EQ(read(target / "nested/kept.txt"), "kept");
  EXPECT_TRUE(fs::is_directory(target / "empty"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "file-link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "folder-link")));

  fs::create_directories(dir.path() / "empty-source");
  fs::create_directories(dir.path() / "empty-target");
  EXPECT_TRUE(copy_directory_recursive(dir.path() / "empty-source", dir.path() / "empty-target"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "empty-target"));
}

TEST(CopyDirectoryTest, NamesTheInnermostFailure) {
  TempDir dir;
  auto missing = copy_directory_recursive(dir.path() / "missing", dir.path());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(
      missing.error().starts_with("failed to read `" + (dir.path() / "missing").string() + "`: "))
      << missing.error();
  EXPECT_TRUE(missing.error().ends_with("(os error 2)")) << missing.error();

  // A folder where a file must go: the copy of that file fails.
  const fs::path source = dir.path() / "source";
  write(source / "first/ok.bin");
  write(source / "sub/blocked.bin");
  fs::create_directories(dir.path() / "target/sub/blocked.bin");
  auto blocked = copy_directory_recursive(source, dir.path() / "target");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(
      blocked.error().find("failed to copy `" + (source / "sub/blocked.bin").string() + "` to `" +
                           (dir.path() / "target/sub/blocked.bin").string() + "`: "),
      0u)
      << blocked.error();
}

std::vector<std::string> names(const std::vector<CandidateFile>& files, const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& file : files)
    out.push_back(file.path.lexically_relative(root).string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CandidateFilesTest, TakesAcceptedFilesToFourLevelsAndSkipsToolFolders) {
  TempDir dir;
  const fs::path root = dir.path();
  for (const char* name : {"Report.PDF", "NOTES.Md", "target.txt", "a/b/c/d/deep.txt",
                           "Node_Modules/walked.csv", "shot.png"}) {
    write(root / name);
  }
  for (const char* name :
       {".md", "README", "file.", "archive.tar.gz", "page.htm", "a/b/c/d/e/too-deep.txt",
        "node_modules/x.txt", ".git/x.json", "target/out.log", ".next/a.md", ".cargo-home/c.txt"}) {
    write(root / name);
  }
  fs::create_directory_symlink(root / "a", root / "linked");  // links are followed
  std::uint64_t remaining = 800;
  std::vector<CandidateFile> found;
  collect_candidate_files(root, 0, remaining, found);
  EXPECT_EQ(names(found, root),
            (std::vector<std::string>{"NOTES.Md", "Node_Modules/walked.csv", "Report.PDF",
                                      "a/b/c/d/deep.txt", "linked/b/c/d/deep.txt", "shot.png",
                                      "target.txt"}));
  EXPECT_EQ(remaining, 800u - found.size());
  EXPECT_GT(found.front().modified, 116'444'736'000'000'000);  // after 1970 in file-time form
}

TEST(CandidateFilesTest, TheBudgetAndDepthBoundTheWalk) {
  TempDir dir;
  write(dir.path() / "one.txt");
  write(dir.path() / "two.txt");
  std::uint64_t remaining = 1;
  std::vector<CandidateFile> found;
  collect_candidate_files(dir.path(), 0, remaining, found);
  EXPECT_EQ(found.size(), 1u);
  EXPECT_EQ(remaining, 0u);

  collect_candidate_files(dir.path(), 0, remaining, found);
  EXPECT_EQ(found.size(), 1u);
  remaining = 10;
  collect_candidate_files(dir.path(), 5, remaining, found);
  collect_candidate_files(dir.path() / "missing", 0, remaining, found);
  collect_candidate_files(dir.path() / "one.txt", 0, remaining, found);
  EXPECT_EQ(found.size(), 1u);
  EXPECT_EQ(remaining, 10u);
}

}  // namespace
}  // namespace zazava::file_walks
