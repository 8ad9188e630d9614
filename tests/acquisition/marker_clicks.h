// A surface marker put on a radargram window as the user puts one: the pages
// opened on the Objects page, the surface-marker tool pressed, and a click on
// the channel's chart where it shows a trace and sample the test names.
#pragma once

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/page_control.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace marker_clicks {

inline int SurfaceMarkers(TView2DForm& window, int channel = 0) {
  return window.GetView2DByIndx(channel)->Settings()->SurfaceMarkersArray->Count();
}

// One surface marker more on the channel, put with a click on the first chart
// pixel (column by column) that the window reads as a trace and sample
// `where` takes.
inline void PutSurfaceMarker(TView2DForm& window, int channel, const std::function<bool(int trace, int sample)>& where) {
  if (TView2DFormProbe::LeftPageControl(window)->Width() == 0)
    window.ButtonPanelClick(TView2DFormProbe::ButtonPanel(window));
  TView2DFormProbe::LeftPageControl(window)->SetActivePage(TView2DFormProbe::MarkersTabSheet(window));
  Application->ProcessMessages();
  TSpeedButton& tool = *TView2DFormProbe::AddsurfaceMarkerToolButton(window);
  SendMouse(tool, maPress, mbLeft, true, false, tool.Width() / 2, tool.Height() / 2);
  SendMouse(tool, maRelease, mbLeft, false, false, tool.Width() / 2, tool.Height() / 2);
  ASSERT_TRUE(tool.Down());
  TChart& chart = *window.GetChartByIndx(channel);
  std::optional<TPoint> place;
  for (int x = 0; x < chart.Width() && !place; ++x)
    for (int y = 0; y < chart.Height() && !place; ++y) {
      double xValue = 0, yValue = 0;
      int trace = -1, sample = -1;
      if (window.ChartValues(channel, x, y, xValue, yValue) &&
          window.CursorToTraceSample(channel, xValue, yValue, trace, sample) && where(trace, sample))
        place = TPoint{x, y};
    }
  ASSERT_TRUE(place) << "the chart shows no such trace and sample";
  const int before = SurfaceMarkers(window, channel);
  SendMouse(chart, maPress, mbLeft, true, false, place->X, place->Y);
  SendMouse(chart, maRelease, mbLeft, false, false, place->X, place->Y);
  ASSERT_EQ(SurfaceMarkers(window, channel), before + 1) << "the click put no marker";
}

}  // namespace marker_clicks
