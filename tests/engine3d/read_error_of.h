#pragma once
// The message of the error an action raises reading a stream, or "no read
// error": for the tests of what a damaged stream or file says.

#include "platform/rtl/streams.h"

#include <functional>
#include <string>

namespace engine_test_support {

// The message of the first error of kind E the action raises, or "no read error".
template <class E>
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  }
  return "no read error";
}

// A read error's message.
inline std::string ReadErrorOf(const std::function<void()>& action) { return ErrorOf<EReadError>(action); }
// Any stream error's message (a read, a write, or a class that cannot be made).
inline std::string StreamErrorOf(const std::function<void()>& action) { return ErrorOf<EStreamError>(action); }

}  // namespace engine_test_support
