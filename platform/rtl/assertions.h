#pragma once
// A failed internal check. Library code raises it where the runtime's own
// assertion would fire: the message is the check's text followed by the source
// unit and line in parentheses, "Assertion failure (GLTextureFormat, line 482)".

#include <stdexcept>
#include <string>

class EAssertionFailed : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// The message of a failed check: "<text> (<unit>, line <line>)".
std::string AssertionMessage(const std::string& text, const std::string& unit, int line);

// Raises EAssertionFailed with AssertionMessage(text, unit, line).
[[noreturn]] void RaiseAssertion(const std::string& text, const std::string& unit, int line);
