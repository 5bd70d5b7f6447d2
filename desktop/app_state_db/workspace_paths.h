#pragma once

// How the program shows, compares and names workspace folders. The three
// functions work on text alone: they never touch the file system, never fail
// and give the same answer for the same input.
//
// Paths follow the Linux rules: "/" is the only separator (a backslash is a
// character of a name) and letter case tells names apart, so two folders
// whose names differ only in case keep different keys. A folder is
// canonicalised (realpath) once, when it is added as a workspace; the key of
// its stored path is then the key of the folder.

#include <string>
#include <string_view>

namespace zazava::app_state {

// The display form: trimmed of Unicode white space, with a Windows
// extended-length prefix removed ("\\?\UNC\x" becomes "\\x", "\\?\x" becomes
// "x"; such paths reach us only through records written on Windows).
std::string strip_verbatim_path_prefix(std::string_view path);

// The comparison key: the display form without trailing slashes (a path made
// only of slashes gives the empty key). Nothing else is folded.
std::string normalize_path_key(std::string_view path);

// The last name of the display form ("." components and trailing slashes
// ignored), or "Workspace" when there is none (the root, "..", blank text).
std::string workspace_name_from_path(std::string_view path);

// True when `path`'s key lies strictly below `folder`'s key: the workspace
// folder itself and a sibling whose name merely begins with the folder's name
// are not inside.
bool path_key_is_strictly_inside(std::string_view folder, std::string_view path);

}  // namespace zazava::app_state
