#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::app_state {

// A freshly opened app-state.sqlite in a temp folder.
class AppStateDbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_app_state_db(root_ / "app-state.sqlite");
    ASSERT_TRUE(opened) << opened.error();
    pool_.emplace(std::move(*opened));
  }

  // Runs SQL beside the code under test, as another tool or process would.
  void exec(const std::string& sql) {
    auto connection = pool_->acquire();
    ASSERT_TRUE(connection) << connection.error();
    (*connection)->exec(sql);
  }

  zazava::testing::TempFolder root_;
  std::optional<AppStatePool> pool_;
};

}  // namespace zazava::app_state
