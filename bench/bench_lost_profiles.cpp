// A project whose profiles are all missing (the survey's disk not plugged in):
// 1000, 10000 and 100000 lost profiles in one site, so that the growth with the
// number of rows shows (it should be linear: ten times the rows, about ten
// times the time).
//  - the lost-files form alone: its rows filled with the lost names (widgets
//    for the rows in view), shown, and "Continue" pressed;
//  - the whole Open Project: the project file read, the files looked for, the
//    form shown with every lost file and answered "Continue", the site built
//    with the profiles marked missing.
// A fresh form each round, as the first project a session opens meets; it is
// freed outside the timing, but for the third measure:
//  - the lost-files form freed once it was answered (as the project window
//    that asked goes), its row widgets with it.

#include "bench/bench_planning_scope.h"
#include "bench/bench_toolkit.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "project/lost_file_forms.h"
#include "project/planning_context.h"
#include "project/planning_shell.h"
#include "project/project_file.h"
#include "project/project_file_host.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/project/project_file_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The lost names: ten folders of the old disk, the files in turn.
QString LostName(int i) {
  return QStringLiteral("/lost-survey-disk/line%1/profile%2.dezo").arg(i % 10).arg(i, 6, 10, QLatin1Char('0'));
}

// Answers the next lost-files form with "Continue".
void QueueContinue() {
  TDialogScript::QueueModal([](TForm& form) { dynamic_cast<TProjectFileNameForm&>(form).OkButton->Click(); });
}

// A lost-files form for `count` lost names, answered "Continue" when shown,
// with its reference form.
struct TLostFilesForm {
  TProjectFileEtalonForm* etalon = nullptr;
  TProjectFileNameForm* form = nullptr;
};

TLostFilesForm MakeLostFilesForm(const QStringList& lost, const QStringList& empty, const QStringList& reference) {
  TLostFilesForm made;
  made.etalon = TComponent::Create<TProjectFileEtalonForm>(nullptr);
  made.form = TComponent::Create<TProjectFileNameForm>(nullptr, made.etalon);
  made.form->PathOlds = lost;
  made.form->PathNews = empty;
  made.form->EtalonSL = reference;
  made.form->siteETALONFILENAME_new = lost[0];
  QueueContinue();
  return made;
}

// Times one step of the form's life for state.range(0) lost names: showing it
// (made before, freed after, untimed) or freeing it once answered.
void LostFilesFormStep(benchmark::State& state, bool timeFreeing) {
  BenchToolkit();
  const auto count = static_cast<int>(state.range(0));
  QStringList lost, empty, reference;
  for (int i = 0; i < count; ++i) {
    lost << LostName(i);
    empty << QString();
    reference << QStringLiteral("0");
  }
  reference[0] = QStringLiteral("1");
  TDialogScript::Enable(true);
  TDialogScript::SetUnexpectedHandler([](const QString&) {});
  for (auto _ : state) {
    state.PauseTiming();
    TLostFilesForm made = MakeLostFilesForm(lost, empty, reference);
    if (!timeFreeing) state.ResumeTiming();
    if (made.form->ShowModal() != mrOk || made.form->FileRows().Count() != count)
      state.SkipWithError("the form did not list every lost file");
    if (timeFreeing)
      state.ResumeTiming();
    else
      state.PauseTiming();
    FreeBenchForm(made.form);
    if (timeFreeing) state.PauseTiming();
    FreeBenchForm(made.etalon);
    state.ResumeTiming();
  }
  TDialogScript::Reset();
  TDialogScript::Enable(false);
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_LostFilesFormRows(benchmark::State& state) { LostFilesFormStep(state, /*timeFreeing=*/false); }
BENCHMARK(BM_LostFilesFormRows)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LostFilesFormFree(benchmark::State& state) { LostFilesFormStep(state, /*timeFreeing=*/true); }
BENCHMARK(BM_LostFilesFormFree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectOpenWithLostProfiles(benchmark::State& state) {
  BenchToolkit();
  const TPlanningScope planning;
  const auto count = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  QString text = QStringLiteral(
      "[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n[SITE]\r\nINDX=0\r\n"
      "TITLE=Unplugged\r\nSELECTEDPROFILEINDEX=-1\r\nSELECTED=0\r\nSPEEDLIGHTFORALL=0\r\nETALONFILENAME=%1\r\n"
      "COLOR=255\r\n[BASELINE]\r\nLENGTH=500000\r\n")
                     .arg(LostName(0));
  for (int i = 0; i < count; ++i)
    text += QStringLiteral("[PROFILE]\r\nINDXPROFILE=%1\r\nFILENAME=%2\r\nNUMINPB=-1\r\nVISIBLE=1\r\n").arg(i).arg(LostName(i));
  text += QStringLiteral("[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n");
  const QString project = dir.filePath(QStringLiteral("unplugged.mpsgpr"));
  QFile file(project);
  if (!file.open(QIODevice::WriteOnly) || file.write(project_file_fixtures::Utf16LeBytes(text)) <= 0) {
    state.SkipWithError("the project file was not written");
    return;
  }
  file.close();
  TDialogScript::Enable(true);
  TDialogScript::SetUnexpectedHandler([](const QString&) {});
  for (auto _ : state) {
    state.PauseTiming();
    auto read = std::make_unique<TVandrelProject>(nullptr);
    auto shell = std::make_unique<TProjectFileDialogs>();
    QueueContinue();
    state.ResumeTiming();
    if (!TProjectFile(*read).Read(project, *shell, read->Context().Shell().iniZoom()).Ok ||
        read->GetSite(0)->ProfilesCount() != count)
      state.SkipWithError("the project did not open with every profile");
    state.PauseTiming();
    shell.reset();
    read.reset();
    Application->ProcessMessages();
    state.ResumeTiming();
  }
  TDialogScript::Reset();
  TDialogScript::Enable(false);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ProjectOpenWithLostProfiles)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
