// The one way the tests expect a stage, or a check, to end the run: a
// RunFailure of a given class and message.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"

namespace fsm::testing {

// Runs fn and expects it to raise a RunFailure of this class and message;
// a return, or anything else thrown, is a test failure. The caller's
// SCOPED_TRACE names the case.
template <typename Fn>
void ExpectRunFailure(Fn&& fn, const char* class_name, const char* message) {
  try {
    fn();
    ADD_FAILURE() << "no failure: expected " << class_name << " \"" << message << "\"";
  } catch (const RunFailure& failure) {
    EXPECT_STREQ(failure.class_name, class_name);
    EXPECT_STREQ(failure.message, message);
  }
}

}  // namespace fsm::testing
