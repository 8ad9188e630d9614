/*
 * Gives the reconstruction tools their chain records, dialog logging, sweep loop and scan frame.
 * Iterate wraps the engine's sweeps in hooks that show progress, process messages and obey two
 * stop rules: the window's break flag before a sweep and BreakExecute after one. ScanSavedInput
 * runs a tool's scan on channel 0's saved input and copies that input back into the view once its
 * size has been accepted. Dialog output goes through LiveDialog, so runs and scans work without a
 * dialog too.
 */
#include "tools/imaging/reconstruction_tool.h"

#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "platform/rtl/rounding.h"
#include "tools/imaging/reconstruction_form.h"
#include "tools/saved_copies.h"
#include "tools/tool_record.h"
#include "tools/tool_host.h"
#include "tools/worker_pool.h"

#include <algorithm>
#include <cstring>

void TReconstructionTool::SaveParamsAll() {
  SaveParamPlugin(0);
  SetAllParamAs(0);
}

void TReconstructionTool::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  WriteReconstructionBody(str, *this, SpacingStep());
}

void TReconstructionTool::ReadFromUniStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this](TToolRecordFields& fields) { ReadReconstructionBody(fields, *this, SpacingStep()); });
}

void TReconstructionTool::ReadFromStream(TStream& str, int32_t NumberView) {
  // An older record has no spacing step.
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView,
                 [this](TToolRecordFields& fields) { ReadReconstructionBody(fields, *this, nullptr); });
}

// A live dialog of another class fails the cast and counts as no dialog, so callers need only one
// null test.
TReconstructionForm* TReconstructionTool::LiveDialog() const {
  return DialogLive() ? dynamic_cast<TReconstructionForm*>(Form()) : nullptr;
}

void TReconstructionTool::Log(const QString& line, bool focusMemo) const {
  if (OnLog) OnLog(line);
  if (TReconstructionForm* form = LiveDialog()) form->AddLog(line, focusMemo);
}

void TReconstructionTool::ClearDialogLog() const {
  if (TReconstructionForm* form = LiveDialog()) form->ClearLog();
}

void TReconstructionTool::StartCalculationLog(int32_t countX, int32_t countY) const {
  ClearDialogLog();
  Log(QStringLiteral("Prepeare calculation"));
  Log(QStringLiteral("X=%1,Y=%2").arg(countX).arg(countY));
}

void TReconstructionTool::ShowChannelInDialog(int32_t channel) const {
  if (TReconstructionForm* form = LiveDialog()) form->ShowChannel(channel);
}

int TReconstructionTool::Iterate(TRealViewModel& model, int32_t iterations, int32_t channel, int progressDivisor,
                                 const std::function<void(int32_t)>& afterSweep) {
  IToolHost& host = Host();
  const int full = host.ProgressFullWidth();
  TRealViewIterations hooks;
  // Messages are processed before the break flag is read, so a break they raise stops this sweep.
  // With a full width of 200 and a divisor of 10, n = 3 sets the bar to 60.
  hooks.before = [&](int32_t n) {
    if (progressDivisor > 0)
      host.SetProgressWidth(channel, RoundToInt32(static_cast<long double>(full) * n / progressDivisor));
    host.Yield();
    if (!host.Br()) return true;
    // A stop at the program's end is not the user's: the tool stays as set.
    if (!host.Ending()) AExecuting = false;
    return false;
  };
  hooks.poll = [&] { host.Yield(); };
  hooks.after = afterSweep;
  hooks.stopAfter = [this] { return BreakExecute.load(); };
  return RealViewIterate(model, iterations, TWorkerPool::Instance().ThreadCount(), hooks);
}

void TReconstructionTool::ScanSavedInput(int64_t minTraces, const std::function<bool()>& usable, const TScan& scan) {
  SaveParamPlugin(0);
  T2Dview* view = GetViewByIndx(0);
  if (!view) return;
  TCommonTool::BeginRun();
  // The scan took channel 0's set, so the dialog's own channel is read back before the run ends.
  const auto finish = [this](bool live) {
    if (live && DialogLive()) GetParam(CurrentNumberView);
    TCommonTool::EndRun();
    // A close or delete of the dialog asked for during the scan.
    FinishDeferredRequests();
  };
  GetParam(0);
  const int64_t bytes = view->SizeDat();
  auto& store = TSavedCopyStore::Instance();
  TSavedCopyPin pin(CopyOwner(), 0);
  const TSampleBlock* input = store.Find(CopyOwner(), 0);
  // Both blocks must hold at least `bytes`, or the copy in showInput would overrun; without a
  // matching input the view's data stays untouched.
  if (bytes <= 0 || !input || input->Bytes() != bytes || view->dezoData.Bytes() < bytes) {
    finish(false);
    return;
  }
  const auto showInput = [&] { std::memcpy(view->dezoData.Data(), input->Data(), static_cast<size_t>(bytes)); };
  const int longTrace = view->Settings() ? view->Settings()->GetLongTrace() : 0;
  // Whole traces only: 80,000 bytes at 200 samples of 4 bytes hold 100 traces, even if the view
  // counts 120.
  const int64_t traces = longTrace > 0 ? std::min<int64_t>(view->NumTraces(), bytes / 4 / longTrace) : 0;
  if (!AExecuting || traces < minTraces || !usable()) {
    showInput();
    finish(true);
    return;
  }
  try {
    scan(*view, input->Data(), traces, longTrace);
  } catch (...) {
    showInput();
    finish(true);
    throw;
  }
  showInput();
  finish(true);
}
