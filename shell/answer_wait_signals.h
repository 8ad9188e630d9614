#pragma once
// A program's waits for the other program's answer (platform/ipc/endpoint.h)
// see a termination signal the application object handles
// (platform/ui/termination_signals.h): the other program may never answer,
// and the signal must end this one all the same. While an instance lives,
// such a wait on the user-interface thread takes the signal (the program
// then ends for it) and waits for the answer a few seconds more at most.
//
// User-interface thread; after TApplication::Initialize, one at a time.
class TSignalsInAnswerWaits {
public:
  TSignalsInAnswerWaits();
  ~TSignalsInAnswerWaits();
  TSignalsInAnswerWaits(const TSignalsInAnswerWaits&) = delete;
  TSignalsInAnswerWaits& operator=(const TSignalsInAnswerWaits&) = delete;
};
