// The base line from the degrees of its ends: relative plan metres, lengths
// against the projection itself, refused points, and the dialog's transform.

#include "plan/gps_coordinates_dialogs.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/graphics.h"
#include "platform/ui/modal_results.h"
#include "profiledata/digit_edit.h"
#include "profiledata/gauss_kruger.h"
#include "project/base_line.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/property_panels_env.h"
#include "tests/project/context_forms.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gps_coordinates_test {
namespace {

// Checks the turning of a base line's end degrees into plan metres, first by calling
// BaseLineFromGeo directly and then through the dialog. Expected values come from projecting the
// same degrees with Projected and taking differences, X being east and Y north. The direct tests
// cover a first site, sites about 5 km from a reference and refused points. The dialog tests type
// degrees with Degrees, run a button's handler and read back the edits, the length's colour or the
// message.
struct TProjected {
  long double n = 0, e = 0;
};
TProjected Projected(long double lat, long double lon) {
  TProjected p;
  GaussKrugerFromGeo(lat, lon, p.n, p.e);
  return p;
}

TEST(BaseLineFromGeo, FirstSiteStartsAtTheOrigin) {
  TBaseLineGeoInput in;
  in.StartLat = 51.22992333L;
  in.StartLon = -6.77924L + 20;
  in.EndLat = in.StartLat + 0.0005L;
  in.EndLon = in.StartLon;
  // A reference elsewhere does not count for the first site.
  in.RefNorthing = 1000;
  in.RefEasting = 2000;
  // With this flag set the reference of 1000 and 2000 must be ignored, so the start is expected at
  // exactly zero.
  in.StartIsReference = true;
  TBaseLineRelative r;
  ASSERT_TRUE(BaseLineFromGeo(in, r));
  EXPECT_EQ(r.XStart, 0);
  EXPECT_EQ(r.YStart, 0);
  EXPECT_NEAR(static_cast<double>(r.XEnd), 0, 1e-9);
  const TProjected a = Projected(in.StartLat, in.StartLon), b = Projected(in.EndLat, in.EndLon);
  // 0.0005 degree of latitude is about 55.6 m, and the line runs due north, so its length equals
  // YEnd.
  EXPECT_NEAR(static_cast<double>(r.YEnd), static_cast<double>(b.n - a.n), 0.01);
  EXPECT_NEAR(static_cast<double>(r.Length), static_cast<double>(r.YEnd), 1e-9);

  // Without a reference the start is the reference too.
  in.StartIsReference = false;
  // A northing and easting that are both zero mean that no reference is given; the ends stay those
  // of the first call.
  in.RefNorthing = in.RefEasting = 0;
  ASSERT_TRUE(BaseLineFromGeo(in, r));
  EXPECT_EQ(r.XStart, 0);
  EXPECT_EQ(r.YStart, 0);
}

// A site 5 km from the reference: the scale is taken at the site, so base
// lines north and east come out as long as the projection says.
TEST(BaseLineFromGeo, SiteFarFromTheReferenceKeepsItsLengths) {
  const long double refLat = 55.70L, refLon = 37.60L;
  const TProjected ref = Projected(refLat, refLon);
  struct Case {
    const char* what;
    long double startLat, startLon, dLat, dLon;
  };
  // About 5 km north, east and north-east of the reference.
  const Case cases[] = {{"north of it, line north", 55.745L, 37.60L, 0.001L, 0},
                        {"north of it, line east", 55.745L, 37.60L, 0, 0.001L},
                        {"east of it, line north", 55.70L, 37.68L, 0.001L, 0},
                        {"east of it, line east", 55.70L, 37.68L, 0, 0.001L},
                        {"north-east, line diagonal", 55.732L, 37.656L, 0.001L, 0.001L}};
  for (const Case& c : cases) {
    TBaseLineGeoInput in;
    in.StartLat = c.startLat;
    in.StartLon = c.startLon;
    in.EndLat = c.startLat + c.dLat;
    in.EndLon = c.startLon + c.dLon;
    in.RefNorthing = ref.n;
    in.RefEasting = ref.e;
    TBaseLineRelative r;
    ASSERT_TRUE(BaseLineFromGeo(in, r)) << c.what;
    const TProjected a = Projected(in.StartLat, in.StartLon), b = Projected(in.EndLat, in.EndLon);
    const long double distance = std::hypot(a.n - ref.n, a.e - ref.e);
    // Guards the table itself: 0.045 degree of latitude or 0.08 degree of longitude at 55.7 N is
    // about 5 km.
    EXPECT_GT(distance, 4500) << c.what;
    // The start is a plain difference of projected coordinates, hence the tight 1e-6; the length
    // goes through the scale at the site and is allowed 0.5 m.
    EXPECT_NEAR(static_cast<double>(r.XStart), static_cast<double>(a.e - ref.e), 1e-6) << c.what;
    EXPECT_NEAR(static_cast<double>(r.YStart), static_cast<double>(a.n - ref.n), 1e-6) << c.what;
    EXPECT_NEAR(static_cast<double>(r.Length), static_cast<double>(std::hypot(b.n - a.n, b.e - a.e)), 0.5) << c.what;
  }
}

TEST(BaseLineFromGeo, PointsOffTheProjectionAreRefused) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const long double inf = std::numeric_limits<long double>::infinity();
  struct Case {
    long double startLat, startLon, endLat, endLon;
  };
  // Each row spoils one coordinate: a start latitude above 90, an end latitude below -90, a NaN
  // latitude, an infinite longitude.
  const Case cases[] = {{90.5L, 37, 55, 37}, {55, 37, -91, 37}, {nan, 37, 55, 37}, {55, inf, 55, 37}};
  for (const Case& c : cases) {
    TBaseLineGeoInput in{c.startLat, c.startLon, c.endLat, c.endLon, 0, 0, false};
    TBaseLineRelative r;
    // A marker value no calculation here would give, to show that a refusal does not touch the
    // result.
    r.XStart = 42;
    EXPECT_FALSE(BaseLineFromGeo(in, r)) << static_cast<double>(c.startLat) << " " << static_cast<double>(c.endLat);
    EXPECT_EQ(r.XStart, 42) << "left as it was";
  }
  EXPECT_TRUE(GeoPointProjectable(90, 0));
  EXPECT_TRUE(GeoPointProjectable(-89.9L, -179));
  // The pole itself is accepted, so the limit of 90 is inclusive and the smallest step past it is
  // refused.
  EXPECT_FALSE(GeoPointProjectable(90.000001L, 0));
}

using property_panels_env::PropertyPanelsTest;

class BaseLineDialog : public PropertyPanelsTest {
protected:
  // The base SetUp runs first because the form is created from the environment it prepares. A
  // failed assertion here keeps the test body from running.
  void SetUp() override {
    PropertyPanelsTest::SetUp();
    dialog = FormOf<TGPS2CoordForm>(CreateGPS2CoordForm(Application, context));
    ASSERT_NE(dialog, nullptr);
    dialog->VandrelProject = &Project();
  }
  void Degrees(long double lat0, long double lon0, long double lat1, long double lon1) {
    dialog->StartLatDigitEdit->SetValueReal(lat0);
    dialog->StartLonDigitEdit->SetValueReal(lon0);
    dialog->StopLatDigitEdit->SetValueReal(lat1);
    dialog->StopLonDigitEdit->SetValueReal(lon1);
  }
  TGPS2CoordForm* dialog = nullptr;
};

TEST_F(BaseLineDialog, TransformShowsTheRelativePointsAndFlagsALengthThatDiffers) {
  dialog->isSite0 = true;
  // 0.0002 degree north at 55.7 degrees: about 22.3 m.
  Degrees(55.70L, 37.60L, 55.7002L, 37.60L);
  const TProjected a = Projected(55.70L, 37.60L), b = Projected(55.7002L, 37.60L);
  const double metres = static_cast<double>(b.n - a.n);
  struct Case {
    double baseLineLength;
    TColor colour;
  };
  // The lengths bracket the tolerance: 1.9 m too long stays black, 2.5 m too short turns red, and
  // 10 m is some 12 m short.
  const Case cases[] = {{metres, clBlack}, {metres + 1.9, clBlack}, {metres - 2.5, clRed}, {10, clRed}};
  for (const Case& c : cases) {
    // The base line stores its length as whole hundred-thousandths of a metre, so 22.3 m is
    // 2230000.
    Site()->BaseLine->SetLength(static_cast<int32_t>(std::lround(c.baseLineLength * 100000)));
    ASSERT_TRUE(dialog->CheckBitBtnClick(dialog->CheckBitBtn));
    EXPECT_EQ(dialog->XPointDigitEdit->ValueReal(), 0);
    EXPECT_EQ(dialog->YPointDigitEdit->ValueReal(), 0);
    EXPECT_NEAR(static_cast<double>(dialog->YEndPointDigitEdit->ValueReal()), metres, 0.01);
    EXPECT_NEAR(static_cast<double>(dialog->LenDigitEdit->ValueReal()), metres, 0.01);
    EXPECT_EQ(dialog->LenDigitEdit->Font()->Color(), c.colour) << c.baseLineLength;
  }
}

TEST_F(BaseLineDialog, OkWithDegreesOffTheProjectionStaysOpenWithAMessage) {
  dialog->isSite0 = true;
  Degrees(55.70L, 37.60L, 55.7002L, 37.60L);
  // A good transform first fills the result edits, giving the later refusal something to preserve.
  ASSERT_TRUE(dialog->CheckBitBtnClick(dialog->CheckBitBtn));
  const long double shownEnd = dialog->YEndPointDigitEdit->ValueReal();
  Degrees(95, 37.60L, 55.7002L, 37.60L);
  // Cleared so that mrNone after the click shows that OK did not close the dialog.
  dialog->SetModalResult(mrNone);
  // The answer must be queued before the click, since the message is shown and answered inside the
  // handler.
  TDialogScript::QueueAnswer(mrOk);
  dialog->OkButtonClick(dialog->OkButton);
  EXPECT_EQ(dialog->ModalResult(), mrNone);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("latitude 95"))) << shown[0].Text.toStdString();
  EXPECT_EQ(dialog->YEndPointDigitEdit->ValueReal(), shownEnd);
}

}  // namespace
}  // namespace gps_coordinates_test
