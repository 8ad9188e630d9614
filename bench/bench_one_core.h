#pragma once
// A benchmark of what one processor does: while the scope lives every job of
// the program runs on the calling thread (the worker pool, the display passes,
// the resampler, the reconstructions), whatever the machine has; the limit is
// lifted when it ends.

#include "platform/rtl/worker_count.h"

class TOneCoreScope {
public:
  TOneCoreScope() : saved_(WorkerLimit()) { SetWorkerLimit(1); }
  ~TOneCoreScope() { SetWorkerLimit(saved_); }
  TOneCoreScope(const TOneCoreScope&) = delete;
  TOneCoreScope& operator=(const TOneCoreScope&) = delete;

private:
  int saved_;
};
