// Death-test helper for framed errors: the frame goes to standard output, which gtest does not
// read, so the statement runs with standard output sent to standard error.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#define EXPECT_FRAMED_EXIT(statement, status, message)                                   \
  EXPECT_EXIT(                                                                          \
      {                                                                                 \
        dup2(2, 1);                                                                     \
        statement;                                                                      \
      },                                                                                \
      ::testing::ExitedWithCode(status), message)
