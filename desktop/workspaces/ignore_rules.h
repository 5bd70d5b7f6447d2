#pragma once

// Ignore files in git's syntax (.gitignore, .ignore, info/exclude, the user's
// global excludes file) and their matching, as git itself applies them:
// comments, "!" re-inclusion, a trailing "/" for folders only, patterns with
// a slash anchored to their file's folder, "*", "?", "[...]" and "**".
// Letter case is significant.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zazava::workspaces {

// git's wildmatch with the pathname rule: "*" and "?" never match "/",
// "**" between slashes matches any number of folders.
bool wildmatch(std::string_view pattern, std::string_view text);

enum class IgnoreVerdict { none, ignored, included };

// The rules of one ignore file.
class IgnoreFile {
 public:
  // `base` is the folder of the file relative to the walk's root: "" for the
  // root (and for files outside it, whose rules apply from the root down),
  // "a/b" for a folder below it.
  // `prefix` is the walk's root as seen from a file outside it (its path
  // below that file's folder), prepended to every path matched.
  static IgnoreFile parse(std::string_view text, std::string base, std::string prefix = {});

  // The verdict of the last rule that matches `path` (relative to the walk's
  // root, "/" between names, no trailing slash).
  IgnoreVerdict match(std::string_view path, bool is_dir) const;
  bool empty() const { return rules_.empty(); }

 private:
  struct Rule {
    std::string pattern;
    bool negated = false;
    bool dir_only = false;
    bool anchored = false;  // holds a slash: matched against the path below `base`
  };
  std::string base_;
  std::string prefix_;
  std::vector<Rule> rules_;
};

// The user's global excludes file: core.excludesFile of the user's git
// configuration (~/.gitconfig, $XDG_CONFIG_HOME/git/config), else
// $XDG_CONFIG_HOME/git/ignore (~/.config/git/ignore).
std::optional<std::string> global_git_excludes_path();

// The git folder of the repository holding `folder` (a ".git" folder, or the
// folder a ".git" file names), searching `folder` and its parents.
std::optional<std::string> find_git_dir(const std::string& folder);

}  // namespace zazava::workspaces
