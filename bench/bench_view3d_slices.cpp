// "Save Depth Slices" of the planning program's 3D window over a volume of
// 200 x 200 columns of 100 samples (a strip of columns missing, so the cuts
// are see-through there): 11 cuts, 0 to 1 m every 0.1 m, saved as PNGs ("From
// to ..") and as one container ("Set of Depth Slices"), the dialog answered,
// each cut moving the horizontal plane through the boundaries selector and
// made from the volume at its depth. Aim: within 2 s, and within 2 x of encoding the same 11 pictures
// with TPngImage alone and writing them as durably as the slices are (the
// third benchmark; the first two run it beside every save and report the
// ratio as "x_encoding", the yardstick's time as "alone_ms" and the frame the
// save leaves for the message loop as "frame_after_ms").
//
// The volume is opened from a model file with the window's open button; the
// window is reached by its controls' names, as a user finds them.

#include "bench/bench_view3d_survey.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/forms.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/png_image.h"
#include "profiledata/digit_edit.h"
#include "project/planning_context.h"
#include "project/project_windows.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "tests/plan/plan_window_fakes.h"
#include "tests/view3d/shown_profiles_env.h"
#include "view3d/interpol_volume.h"
#include "view3d/model_file.h"
#include "view3d/range_selector.h"
#include "view3d/slice_property_form.h"
#include "view3d/view3d_registration.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kColumns = 200, kSamples = 100, kCuts = 11;

// The main window as far as the slices reach it: where the slices of a new
// project go.
class TSliceBenchHost final : public TFakeWindowHost, public I3DWindowHost {
public:
  QString LastFolderScan() const override { return folder; }
  void SetLastFolderScan(const QString& value) override { folder = value; }
  QString folder;
};

// The window's control of that name and class; nullptr when it has none.
template <typename T>
T* ControlOf(const TForm& form, const char* name) {
  return dynamic_cast<T*>(form.FindComponent(QString::fromLatin1(name)));
}

// The window over a box 20 x 20 m on the plan, deeper than the volume, the
// volume (20 x 2 x 20 m) opened from a model file (which shows
// "Interpolation" and its faces), the depth boundaries at the box's middle.
class TSlicesWindow {
public:
  explicit TSlicesWindow(TSliceBenchHost& host) {
    StartPlanningEngine();
    context_.SetHost(&host);
    TDialogScript::Enable(true);
    TDialogScript::SetUnexpectedHandler([this](const QString&) { unexpected_ = true; });
    // A profile 3 m deep makes the box deep enough for the depth boundaries
    // to reach every layer of the volume.
    survey_.Add(shown_profiles::Deep(shown_profiles::Along(10, 0, 0, 2000), 100, 3.0, 0));
    TForm& form = ShowBoxWindow(context_, survey_.Project(), 20, 20, 2, 256, 192);
    if (!models_.isValid() || !Open(form, models_.filePath(QStringLiteral("volume.mp3dmodel")))) return;
    auto* faces = ControlOf<TCheckListBox>(form, "clbXYZ");
    auto* selector = ControlOf<TRangeSelector>(form, "TBXZViewPosition");
    auto* button = ControlOf<TToolButton>(form, "LayerCutInterpolToolButton");
    if (!faces || !selector || !button) return;
    for (int item = 6; item < 12; ++item)
      if (!faces->Checked(item)) {
        faces->SetChecked(item, true);
        if (faces->OnClickCheck) faces->OnClickCheck(faces);
      }
    // The depth boundaries at the box's middle, the lower one first.
    selector->SetSelStart(0);
    selector->SetSelEnd(0);
    Application->ProcessMessages();
    button_ = button;
    filled_ = button->Enabled();
  }
  ~TSlicesWindow() {
    TDialogScript::Reset();
    TDialogScript::SetUnexpectedHandler({});
    if (I3DViewWindow* view = context_.View3DWindowSlot()) {
      view->Close();
      Application->ProcessMessages();
      if (auto* form = dynamic_cast<TForm*>(view)) form->Free();
      Application->ProcessMessages();
    }
    TDialogScript::Enable(false);
  }
  bool Filled() const { return filled_; }
  bool Unexpected() const { return unexpected_; }
  TVandrelProject& Project() { return survey_.Project(); }

  // The button, the dialog answered with the kind's button and 0.1 .. 1.1 m
  // every 0.1 m (the top layer lies a layer below the surface, so a cut at
  // 0 m would be outside the volume), the message answered.
  void Save(TSpeedButton* TSlicePropertyForm::*kind) {
    TDialogScript::QueueModal([kind](TForm& form) {
      auto& d = static_cast<TSlicePropertyForm&>(form);
      (d.*kind)->Click();
      d.UpSliceDigitEdit->SetValueReal(0.1L);
      d.DownSliceDigitEdit->SetValueReal(1.1L);
      d.StepSliceDigitEdit->SetValueReal(0.1L);
      d.CountSlices();
      d.OkButton->Click();
    });
    TDialogScript::QueueAnswer(mrOk);
    button_->Click();
    TDialogScript::Reset();
  }

private:
  // The volume written to file, bands bending through it, a strip of columns
  // missing, and opened with the window's open button: its columns along
  // plan X from 20 m down to 0 (the scene's x runs against plan X) and along
  // plan Y from 0 to 20 m, 0.1 m apart, its samples from 2 m deep up, 0.02 m
  // apart. True when the window took it (its caption names the file).
  static bool Open(TForm& form, const QString& file) {
    T3DInterpol v;
    if (!v.createiMap(kColumns, kColumns)) return false;
    TModelHeader header;
    header.Caption = file;
    header.CountX = kColumns, header.CountY = kSamples, header.CountZ = kColumns;
    header.dStepXa = header.dStepZa = 20.0f / kColumns, header.dStepYa = 2.0f / kSamples;
    header.Start = {{{20, -2, 0}}};
    header.End = {{{0, 0, 20}}};
    for (int i = 0; i < kColumns; ++i)
      for (int k = 0; k < kColumns; ++k) {
        v.SetMapAt(i, k, k < 20 ? 0 : 1);
        ++(k < 20 ? header.Count0map : header.Count1map);
      }
    if (!v.createiPnt(kSamples)) return false;
    for (int i = 0; i < kColumns; ++i)
      for (int k = 0; k < kColumns; ++k)
        if (uint8_t* column = v.MapAt(i, k) ? v.Column(i, k) : nullptr)
          for (int j = 0; j < kSamples; ++j)
            ++header.AreaCountAmp[column[j] = static_cast<uint8_t>(
                                      127 + 100 * std::sin((j + 15 * std::sin((i + k) * 0.05)) * 0.2))];
    {
      TFileStream stream(file, fmCreate);
      WriteModelFile(stream, header, &v, {});
    }
    TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
    auto* open = ControlOf<TToolButton>(form, "OpenToolButton");
    if (!open) return false;
    open->Click();
    Application->ProcessMessages();
    return form.Caption() == file;
  }

  TPlanningContext context_;
  shown_profiles::TShownProject survey_;
  QTemporaryDir models_;
  TToolButton* button_ = nullptr;
  bool filled_ = false;
  bool unexpected_ = false;
};

// What the file system still has to do for earlier runs (the folders of the
// last save and of the last yardstick removed) is done before a timed write
// starts, so that the first flush of either side does not carry the other's
// clean-up.
void SettleDisk(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

// The yardstick: the same 11 pictures (200 x 200, 8-bit with the faces'
// palette) encoded with TPngImage alone and written as the slices are, each
// PNG or the one container through a durable replacing write (flushed to the
// disk before its rename: the system's policy for every file it saves).
class TEncodedAlone {
public:
  TEncodedAlone() : pictures_(kCuts, std::vector<uint8_t>(kColumns * kColumns)), palette_(256) {
    for (int c = 0; c < kCuts; ++c)
      for (int i = 0; i < kColumns; ++i)
        for (int k = 0; k < kColumns; ++k) {
          const int j = kSamples - 1 - 5 * c;
          pictures_[static_cast<size_t>(c)][static_cast<size_t>(i * kColumns + k)] =
              k < 20 ? 127 : static_cast<uint8_t>(127 + 100 * std::sin((j + 15 * std::sin((i + k) * 0.05)) * 0.2));
        }
    for (int e = 0; e < 256; ++e) palette_[static_cast<size_t>(e)] = {uint8_t(e), uint8_t(e), uint8_t(e)};
  }
  // The PNG of every picture.
  std::vector<QByteArray> Encode() const {
    std::vector<QByteArray> out;
    for (const std::vector<uint8_t>& picture : pictures_) {
      TPngImage png;
      png.CreateBlank(COLOR_PALETTE, 8, kColumns, kColumns);
      png.SetPalette(palette_);
      for (int row = 0; row < kColumns; ++row)
        std::memcpy(png.ScanLine(row), picture.data() + static_cast<size_t>(row) * kColumns, kColumns);
      TMemoryStream stream;
      png.SaveToStream(stream);
      out.push_back(stream.Bytes());
    }
    return out;
  }
  // Encoded and written into folder: a file each, or one file of them all.
  void Run(const QString& folder, bool oneFile) const {
    const std::vector<QByteArray> pngs = Encode();
    const auto put = [](TStream& stream, const QByteArray& bytes) { stream.WriteBuffer(bytes.constData(), bytes.size()); };
    if (oneFile) {
      WriteFileReplacing(folder + QStringLiteral("/all.spng"), [&](TStream& stream) {
        for (const QByteArray& png : pngs) put(stream, png);
      });
      return;
    }
    for (size_t c = 0; c < pngs.size(); ++c)
      WriteFileReplacing(folder + QStringLiteral("/cut%1.png").arg(c), [&](TStream& stream) { put(stream, pngs[c]); });
  }
  // One run into a new folder, in seconds.
  double Seconds(bool oneFile) const {
    QTemporaryDir dir;
    SettleDisk(dir.path());
    const auto start = std::chrono::steady_clock::now();
    Run(dir.path(), oneFile);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

private:
  std::vector<std::vector<uint8_t>> pictures_;
  std::vector<TPngPaletteEntry> palette_;
};

void RunSlices(benchmark::State& state, TSpeedButton* TSlicePropertyForm::*kind, int files) {
  TSliceBenchHost host;
  TSlicesWindow window(host);
  if (!window.Filled()) {
    state.SkipWithError("no memory for the volume");
    return;
  }
  const TEncodedAlone yardstick;
  double total = 0, frames = 0, alone = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    QTemporaryDir dir;
    host.folder = dir.path();
    SettleDisk(dir.path());
    Application->ProcessMessages();
    const auto start = std::chrono::steady_clock::now();
    window.Save(kind);
    // The frame the save leaves for the message loop belongs to it.
    const auto saved = std::chrono::steady_clock::now();
    Application->ProcessMessages();
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    frames += std::chrono::duration<double>(end - saved).count();
    ++runs;
    // The yardstick beside each save, so both see the same disk.
    alone += yardstick.Seconds(files == 1);
    if (window.Unexpected() || QDir(dir.path()).entryList(QDir::Files).size() != files)
      state.SkipWithError("the slices were not all written");
  }
  // How many times the encoding alone the whole save takes.
  if (runs > 0 && alone > 0) {
    state.counters["x_encoding"] = total / alone;
    state.counters["alone_ms"] = 1000 * alone / static_cast<double>(runs);
    state.counters["frame_after_ms"] = 1000 * frames / static_cast<double>(runs);
  }
}

void BM_View3dSlicesAsPngs(benchmark::State& state) { RunSlices(state, &TSlicePropertyForm::FromToButton, kCuts); }
BENCHMARK(BM_View3dSlicesAsPngs)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_View3dSlicesAsContainer(benchmark::State& state) { RunSlices(state, &TSlicePropertyForm::SetButton, 1); }
BENCHMARK(BM_View3dSlicesAsContainer)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_View3dSlicesEncodedAlone(benchmark::State& state) {
  BenchToolkit();
  const TEncodedAlone pictures;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    SettleDisk(dir.path());
    state.ResumeTiming();
    pictures.Run(dir.path(), false);
  }
}
BENCHMARK(BM_View3dSlicesEncodedAlone)->Unit(benchmark::kMillisecond);

}  // namespace
