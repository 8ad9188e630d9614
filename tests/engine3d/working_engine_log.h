#pragma once
// A working engine log in a test's temporary folder ("engine.log", every level,
// plain lines), so a test reads what the engine logged; no viewer is opened for
// its errors when the session goes. Returns the session it replaced.

#include "engine3d/stage_log.h"

#include <QString>

#include <memory>

namespace engine_test_support {

inline std::unique_ptr<TLogSession> InstallWorkingEngineLog(const QString& folder) {
  std::unique_ptr<TLogSession> previous = SetEngineLog(
      std::make_unique<TLogSession>(folder + "/engine.log", lfNone, llAll, false, false, 0, false, true, false));
  GetEngineLog()->SetDisplayLogOnExitIfItContains({});
  return previous;
}

}  // namespace engine_test_support
