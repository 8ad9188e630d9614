/*
 * Registers a wake descriptor and a signal-taking callback for the object's lifetime; without an
 * Application the callback reports no signal.
 */
#include "shell/answer_wait_signals.h"

#include "platform/ipc/endpoint.h"
#include "platform/ui/application.h"
#include "platform/ui/termination_signals.h"

TSignalsInAnswerWaits::TSignalsInAnswerWaits() {
  SetAnswerWaitWatch({TTerminationSignals::WakeFd(),
                      [] { return Application && Application->TakePendingTerminationSignal(); }});
}

TSignalsInAnswerWaits::~TSignalsInAnswerWaits() { SetAnswerWaitWatch({}); }
