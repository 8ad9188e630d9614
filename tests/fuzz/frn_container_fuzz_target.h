#pragma once
// One fuzz input through a radargram window's multi-channel container readers
// (ReadFromStreamToFRNChannals, ReadFromFileToFRNChannals), shared by the
// libFuzzer target and the normal suite (tests/radargram/frn_container_fuzz_test.cpp).
//
// Input: byte 0 picks the container's kind by its name (mod 3: a data container
// ".frn", a settings container ".bstt", a radar backup ".trc", whose container
// follows a 2-byte prefix) and the reader (the next choice, mod 2: from a memory
// stream, or from a file in a scratch folder); the rest is the container.
// The window's channels are emptied and its header fields set to known values
// first. Checked for every input:
// - the file reader throws nothing; the stream reader throws EReadError only,
//   and then has changed no field and left the stream where it was;
// - at most one message is shown (the first damaged record ends the read);
// - the header fields stay in their ranges: the shown channels 0..5, the master
//   0..4, a known device type or tdUnknown with serial number 0;
// - every channel's trace range and blocks are safe to use (as the channel
//   store's own harness checks them).

#include "platform/rtl/streams.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_store.h"
#include "profiledata/frn_header.h"
#include "radargram/view2d_form.h"
#include "tests/fuzz/fuzz_scratch_folder.h"
#include "tests/fuzz/trace_block_fuzz_target.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace frn_container_fuzz {

enum TContainerName : uint8_t { cnData, cnSettings, cnBackup };

inline QString ContainerName(TContainerName kind) {
  switch (kind) {
    case cnData: return QStringLiteral("/profile.frn");
    case cnSettings: return QStringLiteral("/preset.bstt");
    default: return QStringLiteral("/trace1.trc");
  }
}

// The fields every input starts from: none of them what a file gives by chance.
inline TFrnWindowFields StartFields() {
  TFrnWindowFields fields;
  fields.CountChannalView = 2;
  fields.MasterChannal = 1;
  fields.DeviceX = 11;
  fields.DeviceY = -22;
  fields.DeviceZ = 33;
  fields.TypeGPRDevice = static_cast<TTypeGPRDevice>(4);
  fields.SerNumDevice = 321;
  fields.TypeProfiles = tpArc;
  return fields;
}

// Empties every channel's traces; their settings stay.
inline void EmptyChannels(TView2DForm& window) {
  for (int slot = 0; slot < kChannelSlots; ++slot) {
    T2Dview* view = window.GetView2DByIndx(slot);
    if (!view) continue;
    view->RawData.Reset();
    view->dezoData.Reset();
    view->SetMinNumTraces(0);
    view->SetMaxNumTraces(0);
    view->SetSizeDat(0);
  }
}

inline std::string CheckFields(const TFrnWindowFields& fields) {
  if (fields.CountChannalView < 0 || fields.CountChannalView > kChannelSlots) return "shown channels outside 0..5";
  if (fields.MasterChannal < 0 || fields.MasterChannal >= kChannelSlots) return "a master outside 0..4";
  if (fields.TypeGPRDevice > 17 && fields.TypeGPRDevice != tdUnknown) return "an unknown device type kept";
  if (fields.TypeGPRDevice == tdUnknown && fields.SerNumDevice != 0) return "a serial number for an unknown device";
  return {};
}

// Empty when every guarantee held, else the first that did not.
inline std::string ReadContainerOnce(TView2DForm& window, const uint8_t* data, size_t size) {
  if (size == 0) return {};
  const auto kind = static_cast<TContainerName>(data[0] % 3);
  const bool fromFile = (data[0] / 3) % 2 != 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const QString name = FuzzScratchFolder().path() + ContainerName(kind);

  EmptyChannels(window);
  window.SetFrnFields(StartFields());
  const size_t shownBefore = TDialogScript::Shown().size();
  try {
    if (fromFile) {
      QFile file(name);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return "the scratch file cannot be written";
      file.close();
      window.ReadFromFileToFRNChannals(name);
    } else {
      TMemoryStream stream(bytes);
      try {
        window.ReadFromStreamToFRNChannals(name, stream);
      } catch (const EReadError&) {
        if (!(window.FrnFields() == StartFields())) return "a refused header changed the window's fields";
        if (stream.Position() != 0) return "a refused header moved the stream";
      }
    }
  } catch (const std::exception& e) {
    return std::string("the reader threw: ") + e.what();
  }
  if (TDialogScript::Shown().size() - shownBefore > 1) return "more than one message for one container";
  if (std::string broken = CheckFields(window.FrnFields()); !broken.empty()) return broken;
  for (int slot = 0; slot < kChannelSlots; ++slot)
    if (const T2Dview* view = window.GetView2DByIndx(slot))
      if (std::string broken = trace_block_fuzz::CheckBlocks(*view, true); !broken.empty())
        return "channel " + std::to_string(slot) + ": " + broken;
  return {};
}

}  // namespace frn_container_fuzz
