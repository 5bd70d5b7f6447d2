#pragma once

// Saving an image the agent produced to a file the user picked. The command
// takes any path from the front end, so it writes only where the user may
// have asked for it (inside a workspace, or a folder chosen in a save or
// folder dialog), reads only images the agent made (its generated-images
// folder, or a workspace), never follows a link at the target and replaces
// the target atomically.

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zazava::workspaces {

// Folders the user picked in the program's file dialogs: a save dialog's
// folder and a folder dialog's choice. Shared by the dialog commands, which
// record, and the saving, which checks.
class ChosenSaveFolders {
 public:
  void remember(const std::filesystem::path& chosen, bool is_folder);
  std::vector<std::filesystem::path> folders() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> folders_;
};

struct ImageArtifactPlaces {
  // Where a target may be written (canonical folders).
  std::vector<std::filesystem::path> writable_folders;
  // Where a source may be read from (canonical folders).
  std::vector<std::filesystem::path> source_folders;
};

// The agent's folder of generated images: $CODEX_HOME/generated_images.
std::optional<std::filesystem::path> codex_generated_images_folder();

// Errors: "target path is required", "target path is outside the workspaces
// and the folders chosen for saving", "target path is not a regular file",
// "image source is required", "source path is not an image the agent
// produced", "image data is not an image", the Base64 decoder's text and the
// system's texts.
std::expected<void, std::string> save_generated_image_artifact(
    const std::optional<std::string>& source_path, const std::optional<std::string>& image_data,
    const std::string& target_path, const ImageArtifactPlaces& places);

// True for the leading bytes of a PNG, JPEG, GIF, WebP or BMP image.
bool looks_like_image(std::string_view bytes);

}  // namespace zazava::workspaces
