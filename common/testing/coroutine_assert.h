#pragma once

// GoogleTest's ASSERT_* macros end the test with `return`, which a coroutine
// cannot use. These record the failure and leave the coroutine instead.
//   CO_ASSERT_TRUE(answer.has_value());

#include <gtest/gtest.h>

#define CO_ASSERT_TRUE(condition)                  \
  if (!static_cast<bool>(condition)) {             \
    ADD_FAILURE() << "Expected true: " #condition; \
    co_return;                                     \
  } else                                           \
    (void)0

#define CO_ASSERT_FALSE(condition)                  \
  if (static_cast<bool>(condition)) {               \
    ADD_FAILURE() << "Expected false: " #condition; \
    co_return;                                      \
  } else                                            \
    (void)0
