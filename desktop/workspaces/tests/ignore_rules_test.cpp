#include "desktop/workspaces/ignore_rules.h"

#include <gtest/gtest.h>

namespace zazava::workspaces {
namespace {

TEST(Wildmatch, FollowsGitsPathnameRules) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"*.log", "a.log", true},
      {"*.log", "dir/a.log", false},
      {"a?c", "abc", true},
      {"a?c", "a/c", false},
      {"**/foo", "foo", true},
      {"**/foo", "a/b/foo", true},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**", "a/x/y", true},
      {"a/**", "a", false},
      {"a**b", "axxb", true},
      {"a**b", "a/b", false},
      {"[a-c]x", "bx", true},
      {"[!a-c]x", "bx", false},
      {"[[:digit:]]*", "7up", true},
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"foo/*", "foo/bar", true},
      {"foo/*", "foo/bar/baz", false},
      {"*", "", true},
      {"Build", "build", false},
      {"[]x]", "]", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildmatch(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

TEST(IgnoreFile, LastMatchingRuleWinsAndAnchorsFollowTheFilesFolder) {
  auto file = IgnoreFile::parse(
      "# comment\n*.log\n!keep.log\n/root-only\nbuild/\nsub/*.tmp\ntrailing\\ \nspaces   \n", "");
  EXPECT_EQ(file.match("x/a.log", false), IgnoreVerdict::ignored);
  EXPECT_EQ(file.match("x/keep.log", false), IgnoreVerdict::included);
  EXPECT_EQ(file.match("root-only", false), IgnoreVerdict::ignored);
  EXPECT_EQ(file.match("x/root-only", false), IgnoreVerdict::none);
  EXPECT_EQ(file.match("x/build", true), IgnoreVerdict::ignored);
  EXPECT_EQ(file.match("x/build", false), IgnoreVerdict::none);
  EXPECT_EQ(file.match("sub/a.tmp", false), IgnoreVerdict::ignored);
  EXPECT_EQ(file.match("x/sub/a.tmp", false), IgnoreVerdict::none);
  EXPECT_EQ(file.match("trailing ", false), IgnoreVerdict::ignored);
  EXPECT_EQ(file.match("spaces", false), IgnoreVerdict::ignored);

  auto nested = IgnoreFile::parse("/top\n*.o\n", "lib");
  EXPECT_EQ(nested.match("lib/top", false), IgnoreVerdict::ignored);
  EXPECT_EQ(nested.match("top", false), IgnoreVerdict::none);
  EXPECT_EQ(nested.match("lib/x/y.o", false), IgnoreVerdict::ignored);
  EXPECT_EQ(nested.match("other/y.o", false), IgnoreVerdict::none);
  EXPECT_EQ(nested.match("library/y.o", false), IgnoreVerdict::none);

  // A parent's file sees the walk's root below its own folder.
  auto parent = IgnoreFile::parse("/ws/secret\n", "", "ws");
  EXPECT_EQ(parent.match("secret", false), IgnoreVerdict::ignored);
}

}  // namespace
}  // namespace zazava::workspaces
