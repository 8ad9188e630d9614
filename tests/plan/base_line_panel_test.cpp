// The site panel on a real project window: the base line typed in metres or as
// length and azimuth, the title, the "Show" boxes, the style, colour and wave
// speed, and the base line placed from degrees through its dialog.

#include "plan/base_line_panel.h"
#include "plan/gps_coordinates_dialogs.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/digit_edit.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/setting_data.h"
#include "project/base_line.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/property_panels_env.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace base_line_panel_test {
namespace {

using property_panels_env::PropertyPanelsTest;

// Drives the site panel against a live project window and checks three things that must agree
// after every edit: the panel's own fields, the stored base line and the series drawn on the plan.
// Stored lengths and coordinates are integers of 1/100000 metre and the azimuth is an integer of
// 1/100000 degree, while the panel and the chart work in metres and degrees, so 150000 stored
// reads as 1.5. Tests put the site into a known state, show the panel so that it fills from that
// state, then act through key strokes, clicks or the panel's handlers. Dialogs must be scripted
// through TDialogScript before the click that opens them.
class BaseLinePanel : public PropertyPanelsTest {
protected:
  // Press and release at the same point inside the control form one click; the button state is
  // down for the press and up for the release.
  static void UserClick(TControl& control) {
    SendMouse(control, maPress, mbLeft, true, false, 3, 3);
    SendMouse(control, maRelease, mbLeft, false, false, 3, 3);
  }
  // A value typed into an edit and confirmed with Enter, as a user does.
  static void Type(TDigitEdit& edit, const QString& text) {
    edit.SetFocus();
    // Emptied first so that the typed characters replace the old value instead of joining it.
    edit.SetText(QString());
    SendText(edit, text + QStringLiteral("\r"));
  }
  const TBaseLine& Line(int site = 0) { return *Site(site)->BaseLine; }
  // The base line as the plan chart draws it: its two points in metres.
  std::vector<double> Drawn(int site = 0) {
    // The result is flat, x then y for each point, so a two-point line gives {x0, y0, x1, y1} and
    // index 2 is the end point's x.
    const TLineSeries& s = *Site(site)->BaseLineSeries;
    std::vector<double> out;
    for (int i = 0; i < s.Count(); ++i) out.insert(out.end(), {s.XValue(i), s.YValue(i)});
    return out;
  }
};

// The site is set up completely before the panel is shown, because the test is about filling:
// values differ from the defaults where possible, so a field that was not filled shows up.
TEST_F(BaseLinePanel, PanelShowsTheSitesBaseLineTitleSpeedAndFlags) {
  TSite* site = Site();
  site->SetTitle(QStringLiteral("North"));
  site->BaseLine->SetXBasePoint(150000);
  site->BaseLine->SetYBasePoint(-250000);
  site->SpeedLightForAll = 110;
  site->ShowMarker = false;
  site->ShowPolyLineComment = false;
  site->SetTypeSiteCoordinates(tscLengthAzimuth);
  site->BaseLineSeries->SetSeriesColor(0x00FF00);
  AddFiles(site, 2, QStringLiteral("p"));
  long double length = 0;
  // The expected total is summed from the loaded profiles, so the check holds whatever length the
  // profile files give.
  for (TProfile* p : site->Profiles()) length += p->GetLengthProfile();

  TPropertyBaseLineFrame* panel = ShowSitePanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->TitleSiteEdit->Text(), QStringLiteral("North"));
  EXPECT_EQ(panel->XPointDigitEdit->ValueReal(), 1.5L);
  EXPECT_EQ(panel->YPointDigitEdit->ValueReal(), -2.5L);
  // The line keeps its initial 10 m at azimuth 90, which runs along X: 1.5 + 10 = 11.5.
  EXPECT_EQ(panel->XEndPointDigitEdit->ValueReal(), 11.5L);
  EXPECT_EQ(panel->LengthDigitEdit->ValueReal(), 10);
  EXPECT_EQ(panel->AzimuthDigitEdit->ValueReal(), 90);
  EXPECT_EQ(panel->LengthDigitEdit->MinVal(), 0.1L);
  EXPECT_EQ(panel->SpeedLightDigitEdit->ValueInt(), 110);
  EXPECT_EQ(panel->ColorPanel->Color(), 0x00FF00u);
  EXPECT_EQ(panel->PropLabel->Caption(), QStringLiteral("Number of profiles: 2\n\rTotal length of profiles: %1 m")
                                             .arg(QString::number(static_cast<double>(length), 'f', 1)));
  EXPECT_TRUE(panel->TypeLengthAzimuthSpeedButton->Down());
  EXPECT_TRUE(panel->LengthGroup->Visible());
  // The two groups occupy the same place, so only one of them may be visible at a time.
  EXPECT_EQ(panel->LengthGroup->Left(), panel->EndGroup->Left());
  EXPECT_EQ(panel->LengthGroup->Top(), panel->EndGroup->Top());
  EXPECT_FALSE(panel->chShowMarker->Checked());
  EXPECT_FALSE(panel->chShowMarkerComment->Visible()) << "its parent box is unchecked";
  // Being hidden must not clear the box: it still mirrors ShowMarkerComment, which stays true.
  EXPECT_TRUE(panel->chShowMarkerComment->Checked());
  EXPECT_FALSE(panel->chShowPolyLineComment->Checked());
  EXPECT_TRUE(panel->chShowPolyLineComment->Visible());
  // Filling wrote nothing back.
  EXPECT_FALSE(site->ShowMarker);
  EXPECT_TRUE(site->ShowMarkerComment);
  EXPECT_TRUE(panel->isNoChangeShow);
}

// A profile recorded or opened while the site's panel is shown: the panel
// counts it at once, as it would after a click on the site.
TEST_F(BaseLinePanel, TheProfilesSummaryFollowsAProfileThatArrives) {
  TSite* site = Site();
  AddFiles(site, 1, QStringLiteral("p"));
  TPropertyBaseLineFrame* panel = ShowSitePanel();
  ASSERT_NE(panel, nullptr);
  // Only the count is checked here; it is the starting state that the arriving profile has to
  // change.
  ASSERT_TRUE(panel->PropLabel->Caption().startsWith(QStringLiteral("Number of profiles: 1\n\r")));
  const QString second = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("q.dezo"),
                                                          profile_fields::PlacedProfileFields(40));
  site->AddProfiles(QStringList{second}, FormProbe(*form).PB, false);
  form->LinkRepaintAfterAddArrows();
  long double length = 0;
  for (TProfile* p : site->Profiles()) length += p->GetLengthProfile();
  // The same panel object must still be current, otherwise the caption below would be read from a
  // panel that is no longer shown.
  ASSERT_EQ(FormProbe(*form).curFrame, panel) << "the panel stays";
  EXPECT_EQ(panel->PropLabel->Caption(), QStringLiteral("Number of profiles: 2\n\rTotal length of profiles: %1 m")
                                             .arg(QString::number(static_cast<double>(length), 'f', 1)));
}

// The steps build on each other: each block starts from the line the previous one left, so their
// order cannot be changed.
TEST_F(BaseLinePanel, PointEditsMoveTheBaseLineAndThePlan) {
  TPropertyBaseLineFrame* panel = ShowSitePanel();
  ASSERT_NE(panel, nullptr);
  // Start point: the whole line moves.
  Type(*panel->XPointDigitEdit, QStringLiteral("2.5"));
  Type(*panel->YPointDigitEdit, QStringLiteral("-1"));
  EXPECT_EQ(Line().XBasePoint(), 250000);
  EXPECT_EQ(Line().YBasePoint(), -100000);
  // Moving the start keeps length and azimuth, so the end goes along: 250000 + 1000000 = 1250000.
  EXPECT_EQ(Line().XEndPoint(), 1250000);
  EXPECT_EQ(panel->XEndPointDigitEdit->ValueReal(), 12.5L);
  EXPECT_EQ(panel->YEndPointDigitEdit->ValueReal(), -1);
  EXPECT_EQ(Drawn(), (std::vector<double>{2.5, -1, 12.5, -1}));

  // End point: length and azimuth follow.
  Type(*panel->XEndPointDigitEdit, QStringLiteral("5.5"));
  Type(*panel->YEndPointDigitEdit, QStringLiteral("2"));
  EXPECT_EQ(Line().XEndPoint(), 550000);
  EXPECT_EQ(Line().YEndPoint(), 200000);
  // From (2.5, -1) to (5.5, 2) is 3 m on each axis, hence about 4.243 m at 45 degrees. The
  // tolerance of 1e-5 is one stored unit, as the values are rounded to integers.
  EXPECT_NEAR(static_cast<double>(panel->LengthDigitEdit->ValueReal()), std::hypot(3.0, 3.0), 1e-5);
  EXPECT_NEAR(static_cast<double>(panel->AzimuthDigitEdit->ValueReal()), 45, 1e-5);
  EXPECT_EQ(Drawn(), (std::vector<double>{2.5, -1, 5.5, 2}));

  // Azimuth: the end point turns about the start point.
  Type(*panel->AzimuthDigitEdit, QStringLiteral("90"));
  EXPECT_EQ(Line().AzimuthBaseLine(), 9000000);
  // The length of about 4.243 m is kept while the line turns onto the X axis, so the end lands at
  // about x = 6.743 with the start's y of -1.
  EXPECT_NEAR(static_cast<double>(panel->XEndPointDigitEdit->ValueReal()), 2.5 + std::hypot(3.0, 3.0), 1e-5);
  EXPECT_NEAR(static_cast<double>(panel->YEndPointDigitEdit->ValueReal()), -1, 1e-5);
  // The size is asserted before indexing, so a missing point fails the test instead of reading
  // past the end.
  ASSERT_EQ(Drawn().size(), 4u);
  EXPECT_NEAR(Drawn()[2], 2.5 + std::hypot(3.0, 3.0), 1e-5);
}

// The smallest stored length is 10000 units, 0.1 m. Shorter input, zero included, is raised to it,
// and 0.100004 m (10000.4 units) also ends as 10000, while 12.5 m passes unchanged as 1250000.
TEST_F(BaseLinePanel, LengthOfATenthOfAMetreOrLessIsStoredAsATenth) {
  const struct {
    const char* typed;
    int32_t stored;
  } cases[] = {{"0.1", 10000}, {"0.05", 10000}, {"0", 10000}, {"12.5", 1250000}, {"0.100004", 10000}};
  for (const auto& c : cases) {
    // Back to 5 m before each case, so an expected 10000 must come from this case and not be left
    // over from the one before.
    Site()->BaseLine->SetLength(500000);
    TPropertyBaseLineFrame* panel = ShowSitePanel();
    panel->LengthDigitEdit->SetValueReal(QString::fromLatin1(c.typed).toDouble());
    panel->LengthDigitEditChangeFinish(panel->LengthDigitEdit);
    EXPECT_EQ(Line().Length(), c.stored) << c.typed;
    // The line starts at 0 and runs along X, so the end's X equals the length.
    EXPECT_EQ(panel->XEndPointDigitEdit->ValueReal(), c.stored / 100000.0L) << c.typed;
  }
}

// A suffix "_1" is added for as long as another site holds the title. The three other sites form a
// chain, so "Field" has to pass "Field_1" and "Field_1_1" before "Field_1_1_1" is free.
TEST_F(BaseLinePanel, ClashingTitleIsExtendedUntilItIsFree) {
  for (int i = 0; i < 3; ++i) form->AddSite();
  Site(1)->SetTitle(QStringLiteral("Field"));
  Site(2)->SetTitle(QStringLiteral("Field_1"));
  Site(3)->SetTitle(QStringLiteral("Field_1_1"));
  struct Case {
    const char *typed, *title;
    bool message;
  };
  // The order matters, since site 0 keeps its title from case to case. In the third case it
  // already holds "Field_1_1_1" and gets it again, so a site's own title is no clash. The blank
  // title in the last case leaves that title standing. Spaces around "Yard" are trimmed.
  const Case cases[] = {{"  Yard ", "Yard", false},
                        {"Field", "Field_1_1_1", true},
                        {"Field_1_1", "Field_1_1_1", true},
                        {"   ", "Field_1_1_1", false}};
  TPropertyBaseLineFrame* panel = ShowSitePanel(0);
  ASSERT_NE(panel, nullptr);
  for (const Case& c : cases) {
    // Clears the record of shown dialogs, so the count below belongs to this case alone.
    TDialogScript::Reset();
    if (c.message) TDialogScript::QueueAnswer(mrOk);
    panel->TitleSiteEdit->SetText(QString::fromLatin1(c.typed));
    panel->TitleSiteEditExit(panel->TitleSiteEdit);
    EXPECT_EQ(Site(0)->Title(), QString::fromLatin1(c.title)) << c.typed;
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), c.message ? 1u : 0u) << c.typed;
    if (c.message) {
      EXPECT_EQ(shown[0].Text, QStringLiteral("Site \"%1\" already exists.\r\nName of Site was changed to \"%2\"")
                                   .arg(QString::fromLatin1(c.typed), QString::fromLatin1(c.title)));
    }
    // The edit shows the title taken; an empty one changed nothing.
    if (!QString::fromLatin1(c.typed).trimmed().isEmpty()) {
      EXPECT_EQ(panel->TitleSiteEdit->Text(), QString::fromLatin1(c.title));
    }
  }
}

TEST_F(BaseLinePanel, TitleReachesTheSitesTreeNode) {
  form->AddSite();
  form->CreatePrjTreeView(nullptr);
  // Taken after the tree is built, since the panel is given this very node and must write the new
  // title into it.
  TTreeNode* siteNode = FormProbe(*form).PrjTreeView->Items()->GetFirstNode()->Item(1);
  form->ShowBaseLineFrame(0, siteNode);
  auto* panel = dynamic_cast<TPropertyBaseLineFrame*>(FormProbe(*form).curFrame);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->TNmark, siteNode);
  panel->TitleSiteEdit->SetText(QStringLiteral("Courtyard"));
  panel->TitleSiteEditExit(panel->TitleSiteEdit);
  EXPECT_EQ(siteNode->Text(), QStringLiteral("Courtyard"));
  EXPECT_EQ(Site(0)->Title(), QStringLiteral("Courtyard"));
  // A changed title marks the site as needing to be saved.
  EXPECT_TRUE(Site(0)->NeedForSave());
}

TEST_F(BaseLinePanel, ParentBoxHidesItsCommentBoxWithoutChangingTheCommentFlag) {
  TPropertyBaseLineFrame* panel = ShowSitePanel();
  const struct {
    TCheckBox* parent;
    TCheckBox* comment;
    // Member pointers let one loop check the three pairs of boxes against their own flags.
    bool TSite::*parentFlag;
    bool TSite::*commentFlag;
  } pairs[] = {{panel->chShowMarker, panel->chShowMarkerComment, &TSite::ShowMarker, &TSite::ShowMarkerComment},
               {panel->chShowSurfaceMarker, panel->chShowSurfaceMarkerComment, &TSite::ShowSurfaceMarker,
                &TSite::ShowSurfaceMarkerComment},
               {panel->chShowPolyLine, panel->chShowPolyLineComment, &TSite::ShowPolyLine,
                &TSite::ShowPolyLineComment}};
  for (const auto& p : pairs) {
    // The hiding below proves something only if the comment box was visible to begin with.
    ASSERT_TRUE(p.comment->Visible());
    p.parent->SetChecked(false);
    EXPECT_FALSE(p.comment->Visible()) << p.parent->Caption().toStdString();
    EXPECT_FALSE(Site()->*p.parentFlag);
    EXPECT_TRUE(Site()->*p.commentFlag);
    p.parent->SetChecked(true);
    EXPECT_TRUE(p.comment->Visible());
    EXPECT_TRUE(Site()->*p.parentFlag);
  }
  panel->chShowArrow->SetChecked(false);
  EXPECT_FALSE(Site()->ShowArrow);
  // This box reaches further than its flag: it also switches off the base line's series on the
  // chart.
  EXPECT_FALSE(Site()->BaseLineSeries->Active()) << "the plan hides the site's profiles and base line";
  // Unlike hiding through the parent box, unchecking the comment box itself does change its flag.
  panel->chShowMarkerComment->SetChecked(false);
  EXPECT_FALSE(Site()->ShowMarkerComment);
}

TEST_F(BaseLinePanel, StyleColourAndWaveSpeed) {
  AddFiles(Site(), 2, QStringLiteral("p"));
  TPropertyBaseLineFrame* panel = ShowSitePanel();
  EXPECT_TRUE(panel->TypeDecartSpeedButton->Down());
  EXPECT_FALSE(panel->LengthGroup->Visible());
  UserClick(*panel->TypeLengthAzimuthSpeedButton);
  EXPECT_EQ(Site()->TypeSiteCoordinates(), tscLengthAzimuth);
  EXPECT_TRUE(panel->LengthGroup->Visible());
  EXPECT_FALSE(panel->EndGroup->Visible());
  UserClick(*panel->TypeDecartSpeedButton);
  EXPECT_EQ(Site()->TypeSiteCoordinates(), tscDecart);
  EXPECT_FALSE(panel->LengthGroup->Visible());

  TDialogScript::QueueColor(TColor{0x123456});
  panel->ColorPanel->Click();
  EXPECT_EQ(panel->ColorPanel->Color(), 0x123456u);
  EXPECT_EQ(Site()->BaseLineSeries->SeriesColor(), 0x123456u);
  // An empty answer stands for a cancelled colour dialog; the colour chosen before must survive
  // it.
  TDialogScript::QueueColor(std::nullopt);
  panel->ColorPanel->Click();
  EXPECT_EQ(Site()->BaseLineSeries->SeriesColor(), 0x123456u);

  // Picks a speed that differs from the present one, so that the edit is a real change.
  const int32_t speed = Site()->SpeedLightForAll == 150 ? 140 : 150;
  Type(*panel->SpeedLightDigitEdit, QString::number(speed));
  EXPECT_EQ(Site()->SpeedLightForAll, speed);
  // The site's speed is also passed on to the settings of each of its profiles.
  for (TProfile* p : Site()->Profiles()) EXPECT_EQ(p->Settings()->GetSpeedLight(), speed);
}

// Nudges are given in metres and add to the present base point: 0.1 m is 10000 units, and the line
// starts at 0.
TEST_F(BaseLinePanel, CtrlArrowsOfTheMainWindowMoveTheBasePoint) {
  TPropertyBaseLineFrame* panel = ShowSitePanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(form->Keys().PanelEditFocused());
  form->Keys().NudgeBasePoint(0.1L, 0);
  form->Keys().NudgeBasePoint(0, -0.1L);
  EXPECT_EQ(Line().XBasePoint(), 10000);
  EXPECT_EQ(Line().YBasePoint(), -10000);
  EXPECT_EQ(Line().XEndPoint(), 1010000) << "the end point moves along";
  EXPECT_EQ(Drawn(), (std::vector<double>{0.1, -0.1, 10.1, -0.1}));
  form->FocusPlanChart();
  panel->XEndPointDigitEdit->SetFocus();
  ASSERT_TRUE(panel->XEndPointDigitEdit->Focused());
  // With the focus in one of the panel's edits the query turns true, whereas it was false just
  // after the panel was shown.
  EXPECT_TRUE(form->Keys().PanelEditFocused());
}

// ---- absolute coordinates ---------------------------------------------------------------------

TEST_F(BaseLinePanel, FirstSitesBaseLineFromDegreesStartsAtTheReference) {
  // A known 10 m, so the end of about 12.5 m expected below can only come from the degrees.
  Site()->BaseLine->SetLength(1000000);
  TPropertyBaseLineFrame* panel = ShowSitePanel();
  bool worked = false;
  // The callback runs while the dialog is open, inside the Click below. A failed ASSERT leaves
  // only the callback, so `worked` is set as its last step and asserted outside.
  TDialogScript::QueueModal([&](TForm& f) {
    auto* dialog = dynamic_cast<TGPS2CoordForm*>(&f);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isSite0);
    EXPECT_EQ(dialog->StartLatDigitEdit->Step(), 0.000001L);
    dialog->StartLatDigitEdit->SetValueReal(55.75);
    dialog->StartLonDigitEdit->SetValueReal(37.62);
    dialog->StopLatDigitEdit->SetValueReal(55.75);
    dialog->StopLonDigitEdit->SetValueReal(37.62 + 0.0002);
    dialog->OkButtonClick(dialog->OkButton);
    // The first site's start point becomes the project's reference, so its own coordinates
    // relative to it are zero.
    EXPECT_EQ(dialog->XPointDigitEdit->ValueReal(), 0);
    EXPECT_EQ(dialog->YPointDigitEdit->ValueReal(), 0);
    worked = true;
  });
  panel->GPScoordinatesSB->Click();
  ASSERT_TRUE(worked);
  long double northing = 0, easting = 0;
  GaussKrugerFromGeo(55.75L, 37.62L, northing, easting);
  // The axes are named crosswise: X00GPS holds the northing and Y00GPS the easting, while Xgr00GPS
  // holds the longitude and Ygr00GPS the latitude. On the base line itself X runs east and Y
  // north.
  EXPECT_EQ(Project().X00GPS, static_cast<double>(northing));
  EXPECT_EQ(Project().Y00GPS, static_cast<double>(easting));
  EXPECT_EQ(Project().Ygr00GPS, 55.75);
  EXPECT_EQ(Project().Xgr00GPS, 37.62);
  EXPECT_EQ(Line().XBasePoint(), 0);
  EXPECT_EQ(Line().YBasePoint(), 0);
  long double n2 = 0, e2 = 0;
  GaussKrugerFromGeo(55.75L, 37.62L + 0.0002L, n2, e2);
  // 0.0002 degree of longitude at 55.75 degrees north: about 12.5 m east.
  EXPECT_NEAR(Line().XEndPoint() / 100000.0, static_cast<double>(e2 - easting), 0.05);
  EXPECT_NEAR(Line().YEndPoint() / 100000.0, 0, 0.05);
  // The panel behind the dialog must have been refilled with the new line, not just the line
  // itself changed.
  EXPECT_NEAR(static_cast<double>(panel->XEndPointDigitEdit->ValueReal()), Line().XEndPoint() / 100000.0, 1e-5);
  EXPECT_NEAR(static_cast<double>(panel->LengthDigitEdit->ValueReal()), Line().Length() / 100000.0, 1e-5);
}

// With a reference already in the project, a later site is placed by its offset from it and must
// leave the reference as it was.
TEST_F(BaseLinePanel, SecondSiteKeepsTheReferenceAndLiesWhereItsDegreesSay) {
  long double refN = 0, refE = 0;
  GaussKrugerFromGeo(55.70L, 37.60L, refN, refE);
  Project().X00GPS = static_cast<double>(refN);
  Project().Y00GPS = static_cast<double>(refE);
  Project().Xgr00GPS = 37.60;
  Project().Ygr00GPS = 55.70;
  form->AddSite();  // selected: site 1
  TPropertyBaseLineFrame* panel = ShowSitePanel(1);
  ASSERT_NE(panel, nullptr);
  TDialogScript::QueueModal([](TForm& f) {
    auto& dialog = dynamic_cast<TGPS2CoordForm&>(f);
    EXPECT_FALSE(dialog.isSite0);
    dialog.StartLatDigitEdit->SetValueReal(55.7010);
    dialog.StartLonDigitEdit->SetValueReal(37.6010);
    dialog.StopLatDigitEdit->SetValueReal(55.7012);
    dialog.StopLonDigitEdit->SetValueReal(37.6010);
    dialog.OkButtonClick(dialog.OkButton);
  });
  panel->GPScoordinatesSB->Click();
  EXPECT_EQ(Project().X00GPS, static_cast<double>(refN));
  long double n0 = 0, e0 = 0, n1 = 0, e1 = 0;
  GaussKrugerFromGeo(55.7010L, 37.6010L, n0, e0);
  GaussKrugerFromGeo(55.7012L, 37.6010L, n1, e1);
  // X is the easting less the reference easting and Y the northing less the reference northing;
  // 0.001 degree away from the reference is roughly 63 m east and 111 m north here.
  EXPECT_NEAR(Line(1).XBasePoint() / 100000.0, static_cast<double>(e0 - refE), 1e-4);
  EXPECT_NEAR(Line(1).YBasePoint() / 100000.0, static_cast<double>(n0 - refN), 1e-4);
  EXPECT_NEAR(Line(1).YEndPoint() / 100000.0, static_cast<double>(n1 - refN), 0.05);
  // Both points have the same longitude, so the line runs north and its length is the difference
  // in northing, about 22 m for 0.0002 degree.
  EXPECT_NEAR(Line(1).Length() / 100000.0, static_cast<double>(n1 - n0), 0.05);
}

TEST_F(BaseLinePanel, AllZeroOrCancelledDegreesLeaveTheBaseLine) {
  TPropertyBaseLineFrame* panel = ShowSitePanel();
  // Moved off zero, so that a base line wrongly reset to the origin would be noticed.
  Site()->BaseLine->SetXBasePoint(300000);
  for (TModalResult result : {mrCancel, mrOk}) {
    TDialogScript::QueueModal([result](TForm& f) {
      auto& dialog = dynamic_cast<TGPS2CoordForm&>(f);
      // Cancel comes with non-zero degrees and OK with zeros, so each pass has just one reason to
      // change nothing.
      for (TDigitEdit* e : {dialog.StartLatDigitEdit, dialog.StartLonDigitEdit, dialog.StopLatDigitEdit,
                            dialog.StopLonDigitEdit})
        e->SetValueReal(result == mrOk ? 0 : 10);
      // The result is set directly, without OkButtonClick, so the test covers what the panel does
      // once the dialog has returned.
      dialog.SetModalResult(result);
    });
    panel->GPScoordinatesSB->Click();
    EXPECT_EQ(Line().XBasePoint(), 300000);
    EXPECT_EQ(Line().XEndPoint(), 1300000);
    // The project must not gain a reference either.
    EXPECT_EQ(Project().X00GPS, 0);
  }
}

}  // namespace
}  // namespace base_line_panel_test
