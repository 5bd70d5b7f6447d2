#include "desktop/workspaces/ignore_rules.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "common/process/environment.h"
#include "common/text/unicode_text.h"
#include "common/util/regular_file.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;

enum class Wild { match, no_match, abort_all, abort_to_star_star };

bool class_holds(std::string_view name, unsigned char c) {
  if (name == "alnum") return std::isalnum(c);
  if (name == "alpha") return std::isalpha(c);
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return std::iscntrl(c);
  if (name == "digit") return std::isdigit(c);
  if (name == "graph") return std::isgraph(c);
  if (name == "lower") return std::islower(c);
  if (name == "print") return std::isprint(c);
  if (name == "punct") return std::ispunct(c);
  if (name == "space") return std::isspace(c);
  if (name == "upper") return std::isupper(c);
  if (name == "xdigit") return std::isxdigit(c);
  return false;
}

// One bracket expression at `p` (just after "["); moves `p` past its "]".
// Nothing when it is not closed (the whole match fails).
std::optional<bool> match_class(const char*& p, const char* end, unsigned char c) {
  bool negated = false;
  if (p < end && (*p == '!' || *p == '^')) {
    negated = true;
    ++p;
  }
  bool matched = false;
  bool first = true;
  while (p < end && (first || *p != ']')) {
    first = false;
    unsigned char low = static_cast<unsigned char>(*p);
    if (low == '\\' && p + 1 < end) {
      low = static_cast<unsigned char>(*++p);
    } else if (low == '[' && p + 1 < end && p[1] == ':') {
      const char* close = static_cast<const char*>(std::memchr(p + 2, ':', end - p - 2));
      if (close != nullptr && close + 1 < end && close[1] == ']') {
        if (class_holds(std::string_view(p + 2, close - p - 2), c)) matched = true;
        p = close + 2;
        continue;
      }
    }
    ++p;
    if (p + 1 < end && *p == '-' && p[1] != ']') {
      unsigned char high = static_cast<unsigned char>(p[1]);
      p += 2;
      if (high == '\\' && p < end) high = static_cast<unsigned char>(*p++);
      if (low <= c && c <= high) matched = true;
    } else if (low == c) {
      matched = true;
    }
  }
  if (p >= end) return std::nullopt;
  ++p;  // the closing "]"
  return matched != negated;
}

Wild wild(const char* pattern_start, const char* p, const char* p_end, const char* t,
          const char* t_end) {
  while (p < p_end) {
    const char pc = *p;
    if (t == t_end && pc != '*') return Wild::abort_all;
    switch (pc) {
      case '\\':
        if (++p == p_end) return Wild::no_match;
        if (*t != *p) return Wild::no_match;
        break;
      case '?':
        if (*t == '/') return Wild::no_match;
        break;
      case '[': {
        if (*t == '/') return Wild::no_match;
        ++p;
        auto held = match_class(p, p_end, static_cast<unsigned char>(*t));
        if (!held) return Wild::abort_all;
        if (!*held) return Wild::no_match;
        ++t;
        continue;  // `p` is past the class already
      }
      case '*': {
        const char* stars = p;
        while (p < p_end && *p == '*')
          ++p;
        bool match_slash = false;
        if (p - stars >= 2) {
          const bool starts_name = stars == pattern_start || stars[-1] == '/';
          const bool ends_name = p == p_end || *p == '/';
          if (starts_name && ends_name) {
            // "**/" also matches no folder at all.
            if (p < p_end && wild(pattern_start, p + 1, p_end, t, t_end) == Wild::match) {
              return Wild::match;
            }
            match_slash = true;
          }
        }
        if (p == p_end) {
          if (!match_slash && std::memchr(t, '/', t_end - t) != nullptr) {
            return Wild::abort_to_star_star;
          }
          return Wild::match;
        }
        for (;; ++t) {
          const Wild result = wild(pattern_start, p, p_end, t, t_end);
          if (result != Wild::no_match) {
            if (!match_slash || result != Wild::abort_to_star_star) return result;
          } else if (!match_slash && t < t_end && *t == '/') {
            return Wild::abort_to_star_star;
          }
          if (t == t_end) return Wild::abort_all;
        }
      }
      default:
        if (*t != pc) return Wild::no_match;
        break;
    }
    ++p;
    ++t;
  }
  return t == t_end ? Wild::match : Wild::no_match;
}

std::string_view basename_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A git configuration file or a ".git" file naming its repository: a few
// lines, in folders that the user (or a checked-out project) fills.
std::optional<std::string> read_text(const fs::path& path) {
  constexpr std::uint64_t kGitFileLimit = 16 * 1024 * 1024;
  auto text = read_regular_file(path, kGitFileLimit);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::string expand_home(std::string path) {
  if (path.starts_with("~/")) {
    if (auto home = process::get_env("HOME")) return *home + path.substr(1);
  }
  return path;
}

// core.excludesFile of one git configuration file, read line by line.
std::optional<std::string> excludes_file_in(const fs::path& config) {
  auto text = read_text(config);
  if (!text) return std::nullopt;
  std::optional<std::string> found;
  bool in_core = false;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    std::string_view trimmed = text::trim_white_space(line);
    if (trimmed.starts_with('[')) {
      std::string section(trimmed.substr(1, trimmed.find(']') - 1));
      in_core = text::to_ascii_lower(text::trim_white_space(section)) == "core";
      continue;
    }
    if (!in_core) continue;
    const auto eq = trimmed.find('=');
    if (eq == std::string_view::npos) continue;
    if (text::to_ascii_lower(text::trim_white_space(trimmed.substr(0, eq))) != "excludesfile") {
      continue;
    }
    std::string value(text::trim_white_space(trimmed.substr(eq + 1)));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    found = expand_home(std::move(value));
  }
  return found;
}

}  // namespace

bool wildmatch(std::string_view pattern, std::string_view text) {
  return wild(pattern.data(), pattern.data(), pattern.data() + pattern.size(), text.data(),
              text.data() + text.size()) == Wild::match;
}

IgnoreFile IgnoreFile::parse(std::string_view text, std::string base, std::string prefix) {
  IgnoreFile file;
  file.base_ = std::move(base);
  file.prefix_ = std::move(prefix);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    // Trailing spaces go unless the last one is escaped.
    while (!line.empty() && line.back() == ' ' &&
           !(line.size() >= 2 && line[line.size() - 2] == '\\')) {
      line.pop_back();
    }
    Rule rule;
    if (line.front() == '!') {
      rule.negated = true;
      line.erase(0, 1);
    }
    if (!line.empty() && line.back() == '/') {
      rule.dir_only = true;
      line.pop_back();
    }
    rule.anchored = line.find('/') != std::string::npos;
    if (!line.empty() && line.front() == '/') line.erase(0, 1);
    if (line.empty()) continue;
    rule.pattern = std::move(line);
    file.rules_.push_back(std::move(rule));
  }
  return file;
}

IgnoreVerdict IgnoreFile::match(std::string_view path, bool is_dir) const {
  std::string prefixed;
  if (!prefix_.empty()) {
    prefixed = prefix_ + "/" + std::string(path);
    path = prefixed;
  }
  std::string_view below = path;
  if (!base_.empty()) {
    if (!path.starts_with(base_) || path.size() <= base_.size() || path[base_.size()] != '/') {
      return IgnoreVerdict::none;
    }
    below = path.substr(base_.size() + 1);
  }
  const std::string_view name = basename_of(below);
  for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
    if (rule->dir_only && !is_dir) continue;
    if (wildmatch(rule->pattern, rule->anchored ? below : name)) {
      return rule->negated ? IgnoreVerdict::included : IgnoreVerdict::ignored;
    }
  }
  return IgnoreVerdict::none;
}

std::optional<std::string> global_git_excludes_path() {
  const auto home = process::get_env("HOME");
  auto xdg = process::get_env("XDG_CONFIG_HOME");
  std::optional<fs::path> xdg_git;
  if (xdg && !xdg->empty()) {
    xdg_git = fs::path(*xdg) / "git";
  } else if (home) {
    xdg_git = fs::path(*home) / ".config" / "git";
  }
  std::optional<std::string> configured;
  // The later file wins, as git reads them in this order.
  if (xdg_git) {
    if (auto value = excludes_file_in(*xdg_git / "config")) configured = value;
  }
  if (home) {
    if (auto value = excludes_file_in(fs::path(*home) / ".gitconfig")) configured = value;
  }
  if (configured) return configured;
  if (xdg_git) return (*xdg_git / "ignore").string();
  return std::nullopt;
}

std::optional<std::string> find_git_dir(const std::string& folder) {
  std::error_code error;
  fs::path current = fs::absolute(folder, error);
  if (error) return std::nullopt;
  while (true) {
    const fs::path candidate = current / ".git";
    if (fs::is_directory(candidate, error)) return candidate.string();
    if (fs::is_regular_file(candidate, error)) {
      // A worktree or submodule: "gitdir: PATH".
      if (auto text = read_text(candidate)) {
        std::string_view line = text::trim_white_space(*text);
        if (line.starts_with("gitdir:")) {
          fs::path target(std::string(text::trim_white_space(line.substr(7))));
          if (target.is_relative()) target = current / target;
          return target.string();
        }
      }
    }
    if (!current.has_parent_path() || current.parent_path() == current) return std::nullopt;
    current = current.parent_path();
  }
}

}  // namespace zazava::workspaces
