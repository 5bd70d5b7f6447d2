#include "desktop/codex_setup/builtin_skills.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/atomic_file.h"
#include "common/util/clock.h"
#include "desktop/codex_setup/codex_locator.h"
#include "desktop/codex_setup/hex_text.h"

namespace zazava::codex_setup {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadPiece = 65'536;
constexpr std::string_view kSkillFile = "SKILL.md";
constexpr std::string_view kDevtoolsFolder = "zazava-devtools";

auto skills_log() {
  return log::logger("zazava_lib::builtin_skills");
}

std::string display_path_string(const fs::path& path) {
  std::string text = text::to_valid_utf8(path.native());
  if (text.starts_with(R"(\\?\)")) text.erase(0, 4);
  return text;
}

// Candidate lists hold no two paths with the same text.
void push_unique_path(std::vector<fs::path>& list, std::set<std::string>& seen, fs::path path) {
  if (seen.insert(display_path_string(path)).second) list.push_back(std::move(path));
}

void push_unique_existing_dir(std::vector<fs::path>& list, std::set<std::string>& seen,
                              fs::path path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) push_unique_path(list, seen, std::move(path));
}

std::string io_error(const std::error_code& ec) {
  return ec.message();
}

bool is_link(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_symlink(ec);
}

std::expected<void, std::string> collect_skill_files(const fs::path& source, const fs::path& folder,
                                                     std::vector<fs::path>& files) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    return std::unexpected(
        fmt::format("failed to read skill directory `{}`: {}", folder.string(), io_error(ec)));
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(io_error(ec));
    const auto& entry = *it;
    if (is_link(entry)) continue;
    if (entry.is_directory(ec)) {
      if (auto walked = collect_skill_files(source, entry.path(), files); !walked) return walked;
      continue;
    }
    if (ec) return std::unexpected(io_error(ec));
    files.push_back(entry.path());
  }
  if (ec) return std::unexpected(io_error(ec));
  return {};
}

std::expected<std::string, std::string> relative_skill_path(const fs::path& source,
                                                            const fs::path& file) {
  auto source_it = source.begin();
  auto file_it = file.begin();
  for (; source_it != source.end(); ++source_it, ++file_it) {
    if (source_it->empty()) continue;  // a trailing separator
    if (file_it == file.end() || *file_it != *source_it) {
      return std::unexpected(
          fmt::format("failed to compute relative skill path root={} path={}: {}", source.string(),
                      file.string(), "prefix not found"));
    }
  }
  std::string relative;
  for (; file_it != file.end(); ++file_it) {
    if (!relative.empty()) relative += '/';
    relative += text::to_valid_utf8(file_it->native());
  }
  return relative;
}

std::expected<void, std::string> copy_skill_tree(const fs::path& source,
                                                 const fs::path& destination) {
  std::error_code ec;
  fs::create_directories(destination, ec);
  if (ec) {
    return std::unexpected(fmt::format("failed to create skill directory `{}`: {}",
                                       destination.string(), io_error(ec)));
  }
  fs::directory_iterator it(source, ec);
  if (ec) {
    return std::unexpected(
        fmt::format("failed to read skill source `{}`: {}", source.string(), io_error(ec)));
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(io_error(ec));
    const auto& entry = *it;
    if (is_link(entry)) continue;
    const fs::path target = destination / entry.path().filename();
    if (entry.is_directory(ec)) {
      if (auto copied = copy_skill_tree(entry.path(), target); !copied) return copied;
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
      return std::unexpected(
          fmt::format("failed to create `{}`: {}", target.parent_path().string(), io_error(ec)));
    }
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      return std::unexpected(fmt::format("failed to copy skill file `{}` to `{}`: {}",
                                         entry.path().string(), target.string(), io_error(ec)));
    }
  }
  if (ec) return std::unexpected(io_error(ec));
  return {};
}

std::optional<std::string> read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !text::is_valid_utf8(content)) return std::nullopt;
  return content;
}

template <class Record>
std::string file_text(const Record& record) {
  return json::to_json(record, json::TextWriter::Style::pretty) + "\n";
}

// Writes `text` unless the file already holds it; true when it was written.
std::expected<bool, std::string> write_if_changed(const fs::path& path, const std::string& text) {
  if (auto existing = read_text(path); existing && *existing == text) return false;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    return std::unexpected(
        fmt::format("failed to create `{}`: {}", path.parent_path().string(), io_error(ec)));
  }
  if (auto written = write_file_atomically(path, text, 0644); !written) {
    return std::unexpected(fmt::format("failed to write `{}`: {}", path.string(), written.error()));
  }
  return true;
}

// What every skill's runtime file of one run shares.
struct RuntimeCandidates {
  std::optional<std::string> app_data_dir;
  std::optional<std::string> app_resource_dir;
  std::vector<std::string> devtools_roots;
  std::vector<std::string> node_candidates;
  std::vector<std::string> devtools_entry_candidates;
};

std::vector<std::string> as_texts(const std::vector<fs::path>& paths) {
  std::vector<std::string> texts;
  for (const auto& path : paths)
    texts.push_back(display_path_string(path));
  return texts;
}

RuntimeCandidates runtime_candidates(const BuiltinSkillPaths& paths, const CodexEnvironment& env) {
  RuntimeCandidates candidates;
  if (paths.app_data_dir) candidates.app_data_dir = display_path_string(*paths.app_data_dir);
  if (paths.resource_dir) candidates.app_resource_dir = display_path_string(*paths.resource_dir);

  std::vector<fs::path> roots;
  std::set<std::string> seen_roots;
  if (paths.resource_dir) {
    push_unique_path(roots, seen_roots, *paths.resource_dir / kDevtoolsFolder);
    push_unique_path(roots, seen_roots, *paths.resource_dir / "resources" / kDevtoolsFolder);
  }
  if (paths.executable && paths.executable->has_parent_path()) {
    const fs::path folder = paths.executable->parent_path();
    push_unique_path(roots, seen_roots, folder / kDevtoolsFolder);
    push_unique_path(roots, seen_roots, folder / "resources" / kDevtoolsFolder);
  }

  std::vector<fs::path> nodes;
  std::set<std::string> seen_nodes;
  if (auto node = env.get_trimmed("ZAZAVA_DEVTOOLS_NODE"))
    push_unique_path(nodes, seen_nodes, *node);
  for (const auto& root : roots) {
    push_unique_path(nodes, seen_nodes, root / "node" / "node");
    push_unique_path(nodes, seen_nodes, root / "node" / "bin" / "node");
  }

  std::vector<fs::path> entries;
  std::set<std::string> seen_entries;
  if (auto entry = env.get_trimmed("ZAZAVA_DEVTOOLS_MCP_ENTRY")) {
    push_unique_path(entries, seen_entries, *entry);
  }
  for (const auto& root : roots) {
    push_unique_path(entries, seen_entries, root / "chrome-devtools-mcp.mjs");
    push_unique_path(entries, seen_entries,
                     root / "chrome-devtools-mcp" / "chrome-devtools-mcp.mjs");
    push_unique_path(
        entries, seen_entries,
        root / "chrome-devtools-mcp" / "build" / "src" / "bin" / "chrome-devtools-mcp.js");
    push_unique_path(entries, seen_entries,
                     root / "build" / "src" / "bin" / "chrome-devtools-mcp.js");
  }

  candidates.devtools_roots = as_texts(roots);
  candidates.node_candidates = as_texts(nodes);
  candidates.devtools_entry_candidates = as_texts(entries);
  return candidates;
}

std::expected<bool, std::string> write_skill_runtime_file(const fs::path& target,
                                                          const std::string& id,
                                                          const RuntimeCandidates& candidates) {
  ManagedSkillRuntime runtime;
  runtime.skill_id = id;
  runtime.app_data_dir = candidates.app_data_dir;
  runtime.app_resource_dir = candidates.app_resource_dir;
  runtime.devtools_roots = candidates.devtools_roots;
  runtime.node_candidates = candidates.node_candidates;
  runtime.devtools_entry_candidates = candidates.devtools_entry_candidates;
  return write_if_changed(target / kManagedSkillRuntimeFile, file_text(runtime));
}

bool is_managed_copy_of(const fs::path& marker_path, const std::string& id,
                        std::string* fingerprint) {
  auto text = read_text(marker_path);
  if (!text) return false;
  auto marker = json::from_json<ManagedSkillMarker>(*text);
  if (!marker || marker->managed_by != kManagedBy || marker->schema_version != 1 ||
      marker->skill_id != id) {
    return false;
  }
  *fingerprint = marker->fingerprint;
  return true;
}

std::expected<void, std::string> install_skill(const fs::path& source, const fs::path& skills_dir,
                                               const fs::path& target, const std::string& id,
                                               const std::string& fingerprint,
                                               const RuntimeCandidates& candidates) {
  std::error_code ec;
  fs::create_directories(skills_dir, ec);
  if (ec) {
    return std::unexpected(
        fmt::format("failed to create `{}`: {}", skills_dir.string(), io_error(ec)));
  }
  if (auto copied = copy_skill_tree(source, target); !copied) return copied;
  ManagedSkillMarker marker{std::string(kManagedBy),     1,       id, fingerprint,
                            display_path_string(source), now_ms()};
  if (auto written = write_if_changed(target / kManagedSkillMarkerFile, file_text(marker));
      !written) {
    return std::unexpected(std::move(written.error()));
  }
  if (auto written = write_skill_runtime_file(target, id, candidates); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return {};
}

}  // namespace

bool is_valid_skill_id(std::string_view id) {
  if (id.empty() || id == "." || id == ".." || text::trim_white_space(id) != id) return false;
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
  });
}

std::expected<std::string, std::string> compute_skill_fingerprint(const fs::path& source) {
  std::vector<fs::path> files;
  if (auto collected = collect_skill_files(source, source, files); !collected) {
    return std::unexpected(std::move(collected.error()));
  }
  auto sort_key = [&](const fs::path& file) {
    auto relative = relative_skill_path(source, file);
    return relative ? *relative : std::string();
  };
  std::ranges::stable_sort(
      files, [&](const fs::path& a, const fs::path& b) { return sort_key(a) < sort_key(b); });

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md5(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!md5 || EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr) != 1) {
    return std::unexpected(std::string("MD5 is not available"));
  }
  std::vector<char> buffer(kReadPiece);
  for (const auto& file : files) {
    auto relative = relative_skill_path(source, file);
    if (!relative) return std::unexpected(std::move(relative.error()));
    EVP_DigestUpdate(md5.get(), relative->data(), relative->size());
    EVP_DigestUpdate(md5.get(), "\x00", 1);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      return std::unexpected(
          fmt::format("failed to open skill file `{}`: {}", file.string(),
                      io_error(std::error_code(errno, std::generic_category()))));
    }
    while (true) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const auto got = in.gcount();
      if (got > 0) EVP_DigestUpdate(md5.get(), buffer.data(), static_cast<std::size_t>(got));
      if (in.bad()) {
        return std::unexpected(
            fmt::format("failed to read skill file `{}`: {}", file.string(), "read error"));
      }
      if (got == 0 || in.eof()) break;
    }
    EVP_DigestUpdate(md5.get(), "\xff", 1);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(md5.get(), digest, &length);
  return lower_hex(digest, length);
}

std::expected<BuiltinSkillSyncReport, std::string> install_builtin_skills(
    const BuiltinSkillPaths& paths, const CodexEnvironment& env) {
  std::vector<fs::path> roots;
  std::set<std::string> seen_roots;
  if (paths.resource_dir) {
    push_unique_existing_dir(roots, seen_roots, *paths.resource_dir / "skills");
    push_unique_existing_dir(roots, seen_roots, *paths.resource_dir / "resources" / "skills");
  }

  auto home = resolve_codex_home(env);
  if (!home) return std::unexpected(std::move(home.error()));
  const fs::path skills_dir = *home / "skills";
  const RuntimeCandidates candidates = runtime_candidates(paths, env);

  std::map<std::string, fs::path> skills;  // byte order of ids
  for (const auto& root : roots) {
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path folder = it->path();
      std::error_code probe;
      if (!fs::is_directory(folder, probe) || !fs::is_regular_file(folder / kSkillFile, probe)) {
        continue;
      }
      std::string id = text::to_valid_utf8(folder.filename().native());
      if (!is_valid_skill_id(id)) {
        skills_log()->warn("[zazava builtin-skills] skip unsafe skill id `{}` from {}", id,
                           folder.string());
        continue;
      }
      skills.emplace(std::move(id), folder);
    }
  }

  BuiltinSkillSyncReport report;
  report.source_roots = as_texts(roots);
  report.codex_home = display_path_string(*home);
  for (const auto& [id, source] : skills) {
    auto fingerprint = compute_skill_fingerprint(source);
    if (!fingerprint) return std::unexpected(std::move(fingerprint.error()));
    const fs::path target = skills_dir / id;
    std::string status;
    std::error_code ec;
    if (!fs::exists(fs::status(target, ec))) {
      auto installed = install_skill(source, skills_dir, target, id, *fingerprint, candidates);
      if (!installed) return std::unexpected(std::move(installed.error()));
      status = "installed";
      ++report.installed;
    } else if (std::string stored;
               !is_managed_copy_of(target / kManagedSkillMarkerFile, id, &stored)) {
      skills_log()->warn(
          "[zazava builtin-skills] target exists but is not Zazava-managed; skip skill={} "
          "target={}",
          id, target.string());
      status = "skipped-protected";
      ++report.skipped;
    } else if (stored == *fingerprint) {
      auto written = write_skill_runtime_file(target, id, candidates);
      if (!written) return std::unexpected(std::move(written.error()));
      if (*written) {
        status = "runtime-updated";
        ++report.updated;
      } else {
        status = "current";
        ++report.current;
      }
    } else {
      fs::remove_all(target, ec);
      if (ec) {
        return std::unexpected(
            fmt::format("failed to replace Zazava-managed skill `{}` at `{}`: {}", id,
                        target.string(), io_error(ec)));
      }
      auto installed = install_skill(source, skills_dir, target, id, *fingerprint, candidates);
      if (!installed) return std::unexpected(std::move(installed.error()));
      status = "updated";
      ++report.updated;
    }
    report.items.push_back({id, display_path_string(source), display_path_string(target), status});
  }
  return report;
}

std::expected<void, std::string> bootstrap_builtin_skills(const BuiltinSkillPaths& paths,
                                                          const CodexEnvironment& env) {
  auto report = install_builtin_skills(paths, env);
  if (!report) return std::unexpected(std::move(report.error()));
  auto logger = skills_log();
  logger->info(
      "[zazava builtin-skills] sync complete installed={} updated={} current={} skipped={} "
      "codex_home={} source_roots={}",
      report->installed, report->updated, report->current, report->skipped, report->codex_home,
      fmt::join(report->source_roots, ";"));
  for (const auto& item : report->items) {
    logger->info("[zazava builtin-skills] skill={} status={} source={} target={}", item.skill,
                 item.status, item.source, item.target);
  }
  return {};
}

}  // namespace zazava::codex_setup
