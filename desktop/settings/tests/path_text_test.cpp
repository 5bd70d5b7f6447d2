#include "desktop/settings/path_text.h"

#include <gtest/gtest.h>

namespace zazava::settings {
namespace {

TEST(PathTextTest, BackslashesBecomeSlashesAndBadBytesBecomeReplacementCharacters) {
  EXPECT_EQ(path_to_slash_string("C:\\Users\\me\\.codex"), "C:/Users/me/.codex");
  EXPECT_EQ(path_to_slash_string("/home/me/.codex"), "/home/me/.codex");
  EXPECT_EQ(path_to_slash_string("/tmp/caf\xC3\xA9\\x\xFF"), "/tmp/caf\xC3\xA9/x\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zazava::settings
