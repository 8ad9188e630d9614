#pragma once
// The loopback-only guard in tests of the network clients: the variable set or
// cleared for one test, and the warnings logged meanwhile (where the guard says
// what it refused).

#include "platform/net/loopback_guard.h"

#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace loopback_guard_scope {

// Sets (or with nullptr clears) an environment variable for one test and puts
// back what was there.
class TEnvironmentScope {
public:
  TEnvironmentScope(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~TEnvironmentScope() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  TEnvironmentScope(const TEnvironmentScope&) = delete;
  TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

private:
  std::string name_;
  std::optional<std::string> old_;
};

class TLoopbackOnlyScope : public TEnvironmentScope {
public:
  explicit TLoopbackOnlyScope(const char* value) : TEnvironmentScope(LoopbackOnlyVariable, value) {}
};

// Records every warning logged while it lives (one recorder at a time).
class TLoggedWarnings {
public:
  TLoggedWarnings() {
    Texts().clear();
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type == QtWarningMsg) Texts().push_back(text);
    });
  }
  ~TLoggedWarnings() { qInstallMessageHandler(previous_); }
  TLoggedWarnings(const TLoggedWarnings&) = delete;
  TLoggedWarnings& operator=(const TLoggedWarnings&) = delete;

  static std::vector<QString>& Texts() {
    static std::vector<QString> texts;
    return texts;
  }

private:
  QtMessageHandler previous_;
};

}  // namespace loopback_guard_scope
