// The "Export to DXF" options dialog: its controls as the user sees them, the
// choices it hands the export, and the coordinates it fills from the first site.

#include "plan/property_export_dxf_form.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "project/base_line.h"
#include "project/map_projections.h"
#include "tests/plan/dxf_fixture.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace property_export_dxf_form_test {

using dxf_fixture::TDxfProject;

// Drives the DXF export dialog through its own controls and reads the outcome back from them and
// from Options(). The tests build a TDialog, which holds a form that has no owner and frees it
// when the test ends. The first three use the form as created, the last two fill it with Prefill()
// from a project built by the fixture. Base line points are set in units of 1/100000 m while the
// dialog's edits hold metres, so the prefill tests convert between the two.
struct TDialog {
  TPropertyExportDXFForm* form = TComponent::Create<TPropertyExportDXFForm>(nullptr);
  ~TDialog() { form->Free(); }
  TDialog() = default;
  // Copying is forbidden because both copies would hold the same pointer and free the form twice.
  TDialog(const TDialog&) = delete;
  TDialog& operator=(const TDialog&) = delete;
};

TEST(PropertyExportDxfForm, ControlsCaptionsAndDefaults) {
  TDialog d;
  TPropertyExportDXFForm& f = *d.form;
  EXPECT_EQ(f.Caption(), QStringLiteral("Export to DXF"));
  const struct {
    TCheckBox* box;
    const char* caption;
    bool checked;
  } boxes[] = {{f.chBaseLine, "Base Lines", true},
               {f.chProfiles, "Profiles", true},
               {f.chSurfaceMarkers, "Surface Markers", true},
               {f.chSurfaceMarkersComment, "Surface Marker Comment", false},
               {f.chMarkers, "Markers", true},
               {f.chMarkersComment, "Markers Comments", false},
               {f.chPolyLine, "PolyLine", true},
               {f.chPolyLineComments, "PolyLine Comments", false},
               {f.chLayerByColorMarkers, "Layer by Markers color", false}};
  // The trace names the caption, since a failure inside the loop would otherwise not tell which
  // box it belongs to.
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.caption);
    EXPECT_EQ(b.box->Caption(), QString::fromLatin1(b.caption));
    EXPECT_EQ(b.box->Checked(), b.checked);
  }
  EXPECT_EQ(f.SaveObjectsGroup->Caption(), QStringLiteral("Save objects"));
  EXPECT_EQ(f.GroupItemsLabel->Caption(), QStringLiteral("Group by :"));
  // The order counts as well as the texts: OptionsAreTheChoices picks "Not grouped" by its index
  // 2.
  EXPECT_EQ(f.cbGroupItems->Items(), (QStringList{"Sites", "Profiles", "Not grouped"}));
  EXPECT_EQ(f.cbGroupItems->Text(), QStringLiteral("Sites"));
  EXPECT_EQ(f.AbsoluteGroup->Caption(), QStringLiteral("Absolute coordinates for Site1"));
  const struct {
    TLabel* label;
    TDigitEdit* edit;
    const char* caption;
  } edits[] = {{f.XAbsoluteLabel, f.XAbsoluteDigitEdit, "X start, m"},
               {f.YAbsoluteLabel, f.YAbsoluteDigitEdit, "Y start, m"},
               {f.X2AbsoluteLabel, f.X2AbsoluteDigitEdit, "X end, m"},
               {f.Y2AbsoluteLabel, f.Y2AbsoluteDigitEdit, "Y end, m"}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.caption);
    EXPECT_EQ(e.label->Caption(), QString::fromLatin1(e.caption));
    EXPECT_EQ(e.edit->MinVal(), -10000000);
    EXPECT_EQ(e.edit->MaxVal(), 10000000);
    // The literal needs its L suffix: 0.1 as a double widened to long double can differ from 0.1L
    // where long double is wider, and this comparison is exact.
    EXPECT_EQ(e.edit->Step(), 0.1L);
    EXPECT_TRUE(e.edit->AvailableSign());
    EXPECT_TRUE(e.edit->AvailableDecimal());
    EXPECT_EQ(e.edit->ValueReal(), 0);
    // What the user types is clamped to the range when confirmed.
    e.edit->SetValueReal(-20000000);
    EXPECT_EQ(e.edit->ValueReal(), -10000000);
  }
  EXPECT_EQ(f.ZoneLabel->Caption(), QStringLiteral("Zone"));
  EXPECT_EQ(f.Label5->Caption(), QStringLiteral("WGS-84  UTM"));
  EXPECT_FALSE(f.Label5->Visible());
  EXPECT_EQ(f.OkButton->Caption(), QStringLiteral("Ok"));
  EXPECT_EQ(f.OkButton->ModalResult(), mrOk);
  EXPECT_EQ(f.CancelButton->Caption(), QStringLiteral("Cancel"));
  EXPECT_EQ(f.CancelButton->ModalResult(), mrCancel);
  // The coordinate system is out of sight, below the client area, at "UTM".
  EXPECT_EQ(f.CoordinatesGroup->Items(), (QStringList{"CK-42", "UTM"}));
  EXPECT_EQ(f.CoordinatesGroup->ItemIndex(), TPropertyExportDXFForm::kUTM);
  EXPECT_GE(f.CoordinatesGroup->Top(), f.ClientHeight());
  f.Show();
  const TRect seen = VisibleRectIn(*f.CoordinatesGroup, f);
  // One empty dimension is enough for nothing of the group to be seen, so the two are joined by
  // "or".
  EXPECT_TRUE(seen.Width() <= 0 || seen.Height() <= 0);
  f.CoordinatesGroup->Hide();  // out of sight by design: not a layout fault
  const std::vector<std::string> faults = LayoutFaults(f);
  // front() on an empty vector would be undefined, but gtest evaluates the streamed message only
  // when the expectation fails, and then there is at least one fault.
  EXPECT_TRUE(faults.empty()) << faults.front();
}

// The keyboard road: the dialog opens with a check box focused, and Return
// there is Ok, with the choices as they stand.
TEST(PropertyExportDxfForm, ReturnIsOk) {
  TDialog d;
  TPropertyExportDXFForm& f = *d.form;
  // The script has to be queued before ShowModal(), which does not return until the dialog is
  // closed.
  TDialogScript::QueueModal([&](TForm&) {
    f.chMarkers->SetChecked(false);
    SendKey(*f.chBaseLine, VK_RETURN, QStringLiteral("\r"));
    // If Return did not close the dialog, Cancel does, so the test fails on the result below and
    // does not hang in the modal loop.
    if (f.ModalResult() == mrNone) f.CancelButton->Click();
  });
  ASSERT_EQ(f.ShowModal(), mrOk);
  EXPECT_TRUE(f.chBaseLine->Checked()) << "Return does not toggle the box";
  EXPECT_FALSE(f.chMarkers->Checked());
}

TEST(PropertyExportDxfForm, OptionsAreTheChoices) {
  TDialog d;
  TPropertyExportDXFForm& f = *d.form;
  // Taken before a control is touched, so that these are the options of an untouched dialog.
  const TDxfExportOptions defaults = f.Options();
  EXPECT_TRUE(defaults.BaseLines && defaults.Profiles && defaults.SurfaceMarkers && defaults.Markers &&
              defaults.PolyLines);
  EXPECT_FALSE(defaults.SurfaceMarkerComments || defaults.MarkerComments || defaults.PolyLineComments ||
               defaults.LayerByMarkerColor || defaults.FromGps);
  EXPECT_EQ(defaults.Grouping, dgSites);
  f.chBaseLine->SetChecked(false);
  f.chPolyLineComments->SetChecked(true);
  f.chLayerByColorMarkers->SetChecked(true);
  f.cbGroupItems->SetItemIndex(2);
  // 1.5 and -7.25 have exact binary forms, which lets the results be compared with EXPECT_EQ and
  // no tolerance.
  f.XAbsoluteDigitEdit->SetValueReal(1.5L);
  f.Y2AbsoluteDigitEdit->SetValueReal(-7.25L);
  const TDxfExportOptions o = f.Options();
  EXPECT_FALSE(o.BaseLines);
  EXPECT_TRUE(o.PolyLineComments);
  EXPECT_TRUE(o.LayerByMarkerColor);
  EXPECT_EQ(o.Grouping, dgNotGrouped);
  EXPECT_EQ(o.XStart, 1.5L);
  EXPECT_EQ(o.YEnd, -7.25L);
}

TEST(PropertyExportDxfForm, PrefillWithoutGpsTakesTheBaseLineRounded) {
  TDxfProject env;
  TSite* site = env.AddSite(QStringLiteral("S"));
  site->BaseLine->SetXBasePoint(123456);  // 1.23456 m
  // -2.34567 m, which rounds to -2.35: the hundredth goes to the nearest, not towards zero.
  site->BaseLine->SetYBasePoint(-234567);
  // 11.23454 m, expected as 11.23; the Y end below is 7.65433 m, expected as 7.65.
  site->BaseLine->SetXEndPoint(1123454);
  site->BaseLine->SetYEndPoint(765433);
  env.AddProfile(site, 100);
  TDialog d;
  TPropertyExportDXFForm& f = *d.form;
  f.Prefill(*env.project);
  // The form keeps a pointer to the project. env is declared before the dialog and so is destroyed
  // after it, which keeps the pointer valid for the form's whole life.
  EXPECT_EQ(f.VandrelProject, env.project);
  EXPECT_NEAR(static_cast<double>(f.XAbsoluteDigitEdit->ValueReal()), 1.23, 1e-9);
  EXPECT_NEAR(static_cast<double>(f.YAbsoluteDigitEdit->ValueReal()), -2.35, 1e-9);
  EXPECT_NEAR(static_cast<double>(f.X2AbsoluteDigitEdit->ValueReal()), 11.23, 1e-9);
  EXPECT_NEAR(static_cast<double>(f.Y2AbsoluteDigitEdit->ValueReal()), 7.65, 1e-9);
  EXPECT_FALSE(f.Label5->Visible());
  EXPECT_FALSE(f.ZoneDigitEdit->Visible());
  EXPECT_FALSE(f.Options().FromGps);
}

TEST(PropertyExportDxfForm, PrefillWithGpsTakesTheGpsOrigin) {
  TDxfProject env;
  // The thousandths are there to tell rounded from unrounded results: the CK-42 check further down
  // expects all of them to survive.
  env.project->X00GPS = 6170000.126;
  env.project->Y00GPS = 7410000.5;
  env.project->Xgr00GPS = 37.6;
  env.project->Ygr00GPS = 55.7;
  TSite* site = env.AddSite(QStringLiteral("S"));
  site->BaseLine->SetXBasePoint(123456);
  site->BaseLine->SetXEndPoint(1123456);
  site->BaseLine->SetYEndPoint(300000);
  env.AddProfile(site, 100);
  // Only this second profile is given a track; the first one has none.
  TDxfProject::SetTrack(env.AddProfile(site, 100), {0, 1}, {0, 1});
  long double easting = 0, northing = 0;
  int32_t zone = 0;
  UtmFromGeo(37.6L, 55.7L, easting, northing, zone);
  // UTM zones are 6 degrees wide counted from 180 west: (37.6 + 180) / 6 = 36.27, so the point
  // lies in the 37th zone.
  ASSERT_EQ(zone, 37);

  TDialog d;
  TPropertyExportDXFForm& f = *d.form;
  f.Prefill(*env.project);
  EXPECT_TRUE(f.Label5->Visible());
  // The zone stays hidden straight after Prefill() although UTM is selected; it appears only once
  // the user has switched back to UTM, as checked at the end.
  EXPECT_FALSE(f.ZoneDigitEdit->Visible());
  EXPECT_TRUE(f.Options().FromGps);
  // UTM: the start rounded to centimetres, the end the base line's length on.
  const double xs = std::nearbyint((1.23456 + static_cast<double>(easting)) * 100) / 100;
  // No Y start was set on the base line, so the northing is expected with nothing added.
  const double ys = std::nearbyint(static_cast<double>(northing) * 100) / 100;
  EXPECT_NEAR(static_cast<double>(f.XAbsoluteDigitEdit->ValueReal()), xs, 1e-6);
  EXPECT_NEAR(static_cast<double>(f.YAbsoluteDigitEdit->ValueReal()), ys, 1e-6);
  // The base line runs from 1.23456 m to 11.23456 m in X, a length of 10 m, and 3 m in Y (300000
  // units).
  EXPECT_NEAR(static_cast<double>(f.X2AbsoluteDigitEdit->ValueReal()), xs + 10, 1e-6);
  EXPECT_NEAR(static_cast<double>(f.Y2AbsoluteDigitEdit->ValueReal()), ys + 3, 1e-6);

  // CK-42: the plane metres, not rounded, and no zone.
  f.CoordinatesGroup->SetItemIndex(TPropertyExportDXFForm::kCK42);
  EXPECT_FALSE(f.ZoneDigitEdit->Visible());
  // 6170000.126 + 1.23456 = 6170001.36056; rounding to centimetres would give 6170001.36 and miss
  // the tolerance.
  EXPECT_NEAR(static_cast<double>(f.XAbsoluteDigitEdit->ValueReal()), 6170001.36056, 1e-6);
  EXPECT_NEAR(static_cast<double>(f.YAbsoluteDigitEdit->ValueReal()), 7410000.5, 1e-6);
  EXPECT_NEAR(static_cast<double>(f.Y2AbsoluteDigitEdit->ValueReal()), 7410003.5, 1e-6);
  // Back to UTM: the zone shows.
  f.CoordinatesGroup->SetItemIndex(TPropertyExportDXFForm::kUTM);
  EXPECT_TRUE(f.ZoneDigitEdit->Visible());
  EXPECT_EQ(f.ZoneDigitEdit->ValueInt(), 37);
  // The switch back gives the full sum, whereas Prefill() had put the same start in rounded to
  // centimetres.
  EXPECT_NEAR(static_cast<double>(f.XAbsoluteDigitEdit->ValueReal()), 1.23456 + static_cast<double>(easting), 1e-6);
}

}  // namespace property_export_dxf_form_test
