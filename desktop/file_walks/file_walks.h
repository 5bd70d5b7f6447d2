#pragma once

// Two walks over folder trees that other features share: copying a folder's
// content into another (the import of a local speech-model cache), and
// collecting the files a user might want sent (documents, text files,
// images, archives) for the IM bridge's file search. Both run to completion
// on the calling thread, never follow a link while copying, and keep no
// state between calls.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace zazava::file_walks {

// Copies everything below `source` into `target`, which must exist: folders
// are created (an existing one is filled), files replace files of the same
// name, symbolic links are left out. Stops at the first failure with one of
//   "failed to read `{source}`: {error}"
//   "failed to read entry under `{source}`: {error}"
//   "failed to create `{folder}`: {error}"
//   "failed to copy `{file}` to `{target file}`: {error}"
// naming the innermost folder or file concerned; what was copied stays.
std::expected<void, std::string> copy_directory_recursive(const std::filesystem::path& source,
                                                          const std::filesystem::path& target);

struct CandidateFile {
  std::filesystem::path path;
  // Last write time in 100-nanosecond intervals since 1601-01-01 UTC (the
  // file-time form the search sorts by).
  std::int64_t modified = 0;
};

inline constexpr std::uint64_t kMaxCandidateDepth = 4;

// Appends the files below `folder` with an accepted extension (md, txt, log,
// csv, json, pdf, doc, docx, xls, xlsx, zip, png, jpg, jpeg, gif, webp, bmp;
// ASCII case ignored) in depth-first listing order, down to four levels
// below a root of depth 0, skipping the folders .git, .next, target,
// .cargo-home and node_modules (exact names), until `remaining` reaches 0
// (each file taken costs one). Links are followed. Errors only shorten the
// result.
void collect_candidate_files(const std::filesystem::path& folder, std::uint64_t depth,
                             std::uint64_t& remaining, std::vector<CandidateFile>& out);

}  // namespace zazava::file_walks
