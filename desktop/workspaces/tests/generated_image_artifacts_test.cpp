// Saving a generated image writes only where the user may have asked for it,
// from an image the agent produced.

#include "desktop/workspaces/generated_image_artifacts.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/text/base64.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class GeneratedImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(workspace());
    fs::create_directories(generated());
    std::ofstream(generated() / "img.png", std::ios::binary) << kPng;
    places_.writable_folders = {fs::canonical(workspace())};
    places_.source_folders = {fs::canonical(workspace()), fs::canonical(generated())};
  }
  fs::path workspace() const { return dir_.path() / "ws"; }
  fs::path generated() const { return dir_.path() / "codex-home/generated_images"; }

  testing::TempDir dir_{"generated-image"};
  ImageArtifactPlaces places_;
};

TEST_F(GeneratedImageTest, CopiesOrDecodesIntoTheWorkspace) {
  const fs::path target = workspace() / "new/folder/out.png";
  ASSERT_TRUE(save_generated_image_artifact((generated() / "img.png").string(), "ignored",
                                            "  " + target.string() + " ", places_));
  EXPECT_EQ(read(target), kPng);
  const std::string encoded = text::base64_encode(kPng);
  for (const std::string& data : {encoded, "data:image/png;base64," + encoded}) {
    fs::remove(target);
    ASSERT_TRUE(save_generated_image_artifact("   ", data, target.string(), places_));
    EXPECT_EQ(read(target), kPng);
  }
}

TEST_F(GeneratedImageTest, RefusesWhatTheUserDidNotAskFor) {
  const std::string encoded = text::base64_encode(kPng);
  EXPECT_EQ(save_generated_image_artifact({}, encoded, " ", places_).error(),
            "target path is required");
  EXPECT_EQ(
      save_generated_image_artifact({}, {}, (workspace() / "x.png").string(), places_).error(),
      "image source is required");
  const std::string outside =
      "target path is outside the workspaces and the folders chosen for saving";
  for (const fs::path& target :
       {dir_.path() / "elsewhere.png", workspace() / "../escape.png", fs::path("relative.png")}) {
    EXPECT_EQ(save_generated_image_artifact({}, encoded, target.string(), places_).error(), outside)
        << target;
  }
  // A link inside the workspace to a file elsewhere is not written through.
  std::ofstream(dir_.path() / "victim.txt") << "keep";
  fs::create_symlink(dir_.path() / "victim.txt", workspace() / "link.png");
  EXPECT_EQ(save_generated_image_artifact({}, encoded, (workspace() / "link.png").string(), places_)
                .error(),
            "target path is not a regular file");
  EXPECT_EQ(read(dir_.path() / "victim.txt"), "keep");
  // Folder links out of the workspace are resolved before the check.
  fs::create_directories(dir_.path() / "other");
  fs::create_symlink(dir_.path() / "other", workspace() / "out");
  EXPECT_EQ(
      save_generated_image_artifact({}, encoded, (workspace() / "out/x.png").string(), places_)
          .error(),
      outside);
  // Sources: only images from the agent's folder or a workspace.
  std::ofstream(dir_.path() / "private.png", std::ios::binary) << kPng;
  EXPECT_EQ(save_generated_image_artifact((dir_.path() / "private.png").string(), {},
                                          (workspace() / "x.png").string(), places_)
                .error(),
            "source path is not an image the agent produced");
  std::ofstream(generated() / "notes.txt") << "text";
  EXPECT_EQ(save_generated_image_artifact((generated() / "notes.txt").string(), {},
                                          (workspace() / "x.png").string(), places_)
                .error(),
            "source path is not an image the agent produced");
  EXPECT_EQ(save_generated_image_artifact({}, text::base64_encode("plain text"),
                                          (workspace() / "x.png").string(), places_)
                .error(),
            "image data is not an image");
  EXPECT_FALSE(save_generated_image_artifact({}, encoded.substr(0, 4) + "\n" + encoded.substr(4),
                                             (workspace() / "x.png").string(), places_));
}

// Taken up to the NUL, the source names img.png and the target out.png:
// files the user did not name. Neither is read or written.
TEST_F(GeneratedImageTest, RefusesPathsWithNul) {
  const std::string nul("\0.evil", 6);
  const std::string source = (generated() / "img.png").string();
  const std::string target = (workspace() / "out.png").string();
  for (const auto& [from, to] :
       {std::pair{source + nul, target}, std::pair{source, target + nul}}) {
    const auto saved = save_generated_image_artifact(from, {}, to, places_);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "path contains a NUL character");
  }
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(GeneratedImageTest, AFolderChosenInADialogIsWritable) {
  ChosenSaveFolders chosen;
  fs::create_directories(dir_.path() / "Pictures");
  chosen.remember(dir_.path() / "Pictures/picked.png", false);
  places_.writable_folders = chosen.folders();
  ASSERT_TRUE(save_generated_image_artifact(
      {}, text::base64_encode(kPng), (dir_.path() / "Pictures/picked.png").string(), places_));
  EXPECT_FALSE(save_generated_image_artifact({}, text::base64_encode(kPng),
                                             (dir_.path() / "picked.png").string(), places_));
}

}  // namespace
}  // namespace zazava::workspaces
