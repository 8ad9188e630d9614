#pragma once
// Checks that an action fails an assertion whose text begins with `text`
// (the text names the unit and line after it).

#include "platform/rtl/assertions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace test_support {

inline void ExpectAssertion(const std::function<void()>& action, const std::string& text) {
  try {
    action();
    ADD_FAILURE() << "no assertion, expected " << text;
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(std::string(e.what()).rfind(text, 0), 0u) << e.what();
  }
}

}  // namespace test_support
