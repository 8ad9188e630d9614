// The report editor's zoom: a report of 2001 shapes (the most it holds), of
// every kind, over a 2000 x 1500 picture; each round zooms out and back in,
// placing every shape from its record twice. A zoom step should place at least
// 20000 shapes a second on one core. A text fitted into a 90000 x 90000
// rectangle should paint in 20 ms or less.

#include "bench/bench_one_core.h"
#include "bench/bench_toolkit.h"
#include "platform/ui/bitmap.h"
#include "project/planning_context.h"
#include "report/report_file.h"
#include "report/report_form.h"
#include "report/shape_mod.h"
#include "tests/report/report_form_view.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ReportZoomPlacesShapes(benchmark::State& state) {
  const TOneCoreScope oneCore;
  BenchToolkit();
  TPlanningContext context;
  auto* form = TComponent::Create<TReportForm>(nullptr, context);
  form->SetBounds(0, 0, 1200, 900);
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(2000, 1500);
  form->SetPlanPicture(picture);
  form->Show();
  const TTypeShape tools[] = {shpRectangle, shpRectangle, shpRoundrect, shpRoundrect, shpEllipse, shpEllipse,
                              shpText,      shpPoligon,   shpPolyline,  shpRectangle, shpEllipse};
  for (int i = 0; i < MaxReportShapes; ++i) {
    const auto kind = static_cast<TShapeModType>(i % ShapeModTypeCount);
    form->ChooseTool(tools[kind]);
    TShapeMod* shape = form->CreateShape((i * 37) % 1900, (i * 53) % 1400);
    if (!shape) break;
    shape->ShapeRec.ShapeType = kind;
    shape->SetShape(kind);
    if (kind == stPoligon || kind == stPolyline) {
      shape->ShapeRec.PPoly = {{0, 0}, {40, 10}, {30, 50}, {5, 30}};
      shape->ShapeRec.CountPoly = 4;
    }
    form->DeselectShapeMod();
  }
  for (auto _ : state) {
    form->ZoomOut();
    form->ZoomIn();
    benchmark::DoNotOptimize(form->ShapeAt(0)->Left());
  }
  state.counters["shapes/s"] = benchmark::Counter(2.0 * form->ShapeCount(), benchmark::Counter::kIsIterationInvariantRate);
  TReportFormView(*form).State().isChange = false;
  form->Free();
}

// One paint of a text fitted into its rectangle: the font height that fills it
// is searched on every paint.
void BM_ReportFittedTextPaint(benchmark::State& state) {
  const TOneCoreScope oneCore;
  BenchToolkit();
  TShapeMod shape(nullptr);
  shape.ShapeRec.ShapeType = stText;
  shape.SetShape(stText);
  shape.ShapeRec.SizeTextInRect = true;
  shape.ShapeRec.FontFaceName = QStringLiteral("Tahoma");
  shape.ShapeRec.FontStroka = QStringLiteral("Pipe 3 at 1.6 m");
  shape.RefreshPropertyCanvas();
  shape.SetBounds(0, 0, 90000, 90000);
  TBitmap canvas;
  canvas.SetPixelFormat(pf32bit);
  canvas.SetSize(64, 64);
  for (auto _ : state) {
    shape.PaintOnCanvas(*canvas.Canvas());
    benchmark::DoNotOptimize(shape.ShapeRec.FontHeight);
  }
}

}  // namespace

BENCHMARK(BM_ReportFittedTextPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReportZoomPlacesShapes)->Unit(benchmark::kMillisecond)->UseRealTime();
