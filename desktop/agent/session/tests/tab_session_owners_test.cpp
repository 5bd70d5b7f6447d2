#include "desktop/agent/session/tab_session_owners.h"

#include <gtest/gtest.h>

namespace zazava::agent {
namespace {

using Keys = std::vector<std::string>;

TEST(TabSessionOwners, ReleasesAnAttachedTabSessionOnceNoPageUsesIt) {
  TabSessionOwners owners;
  owners.note_use("main#old", "attached::tab::a");
  owners.note_use("main#old", " attached::tab::b ");
  owners.note_use("main#old", "attached::tab::b");
  // Kept by their design or not a tab's: never released here.
  owners.note_use("main#old", "detached::tab::c");
  owners.note_use("main#old", "__default__");
  owners.note_use("main#old", "managed::p::s");
  // A detached window shows tab a too.
  owners.note_use("detached-tab-1#w", "attached::tab::a");

  EXPECT_EQ(owners.end_page("main#new"), Keys{});
  EXPECT_EQ(owners.end_page("main#old"), Keys{"attached::tab::b"});
  EXPECT_EQ(owners.end_page("main#old"), Keys{});
  EXPECT_EQ(owners.end_page("detached-tab-1#w"), Keys{"attached::tab::a"});
}

TEST(TabSessionOwners, AReloadedPageThatNamesTheTabAgainOwnsItAfresh) {
  TabSessionOwners owners;
  owners.note_use("main#old", "attached::tab::a");
  EXPECT_EQ(owners.end_page("main#old"), Keys{"attached::tab::a"});
  owners.note_use("main#new", "attached::tab::a");
  EXPECT_EQ(owners.end_page("main#new"), Keys{"attached::tab::a"});
}

}  // namespace
}  // namespace zazava::agent
