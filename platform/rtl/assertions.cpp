/*
 * Builds the text of a failed check and throws it as EAssertionFailed, never returning to the
 * caller.
 */
#include "platform/rtl/assertions.h"

std::string AssertionMessage(const std::string& text, const std::string& unit, int line) {
  return text + " (" + unit + ", line " + std::to_string(line) + ")";
}

void RaiseAssertion(const std::string& text, const std::string& unit, int line) {
  throw EAssertionFailed(AssertionMessage(text, unit, line));
}
