// The "Background Properties" dialog worked as the user works it: markers
// dragged and nudged with the arrow keys, a distance typed, OK; the picture
// turned from its source file; the zooms and "Reset measure points".

#include "plan/background_properties.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/image.h"
#include "platform/ui/keys.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "project/planning_context.h"
#include "report/measure_back_bmp_form.h"
#include "report/report_form.h"
#include "tests/report/measure_back_bmp_form_view.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace measure_back_bmp_form_test {
namespace {

// The same colour in two byte orders: red 0x30, green 0x80, blue 0xC0. PictureFile writes this one
// into source files and Picture fills bitmaps with kPictureColor, so the two must change together;
// the rotation test compares pixels turned from a file with kPictureColor.
constexpr uint32_t kPictureArgb = 0xFF3080C0u;
constexpr TColor kPictureColor = static_cast<TColor>(0xC08030);  // the same colour as 0x00BBGGRR
constexpr TColor kWhite = static_cast<TColor>(0xFFFFFF);

// Runs one dialog form per test against a scripted user. Run queues the test's work, Execute opens
// the form modally and the work then drives its controls from inside; what it leaves as the modal
// result decides whether an answer comes back. Keys the dialog does not take end up in
// programKeys, and message boxes take their answers from TDialogScript.
class MeasureBackBMPDialog : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    TDialogScript::Reset();
    previousHook = Application->OnKeyHook;
    // Installed before any dialog is opened, so it plays the program's own key handler: an open
    // dialog takes the arrows it wants and the rest arrive here. Key releases are not recorded, so
    // each typed key counts once.
    Application->OnKeyHook = [this](TKeyHookMessage& m) {
      if (!m.KeyUp) programKeys.push_back(m.Key);
    };
    form = TComponent::Create<TMeasureBackBMPForm>(nullptr, context);
  }
  void TearDown() override {
    // The form is freed while the context is still alive, because the next two checks ask the
    // context whether the form has withdrawn itself from both places.
    form->Free();
    EXPECT_EQ(context.BackgroundDialog(), nullptr) << "a freed dialog is no longer the panel's";
    EXPECT_EQ(context.MeasureBackBMPDialog(), nullptr);
    // The recording hook captures this fixture, so it must not stay installed once the test object
    // is gone.
    Application->OnKeyHook = previousHook;
    // An answer still queued means that an expected message box never came up. This makes every
    // QueueAnswer in these tests a check of its own.
    EXPECT_EQ(TDialogScript::Pending(), 0);
    TDialogScript::Reset();
  }

  // A one-colour picture file of w x h.
  QString PictureFile(int w, int h) {
    // The size is part of the name, so files of different sizes live side by side in one test. The
    // same size written twice, as for 90 and -90 degrees, replaces the file with equal contents.
    const QString path = QDir(dir.path()).filePath(QStringLiteral("back_%1x%2.png").arg(w).arg(h));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The pixel count is multiplied as int before the cast; the largest file made here, 31999 x
    // 320, needs 10239680 pixels and fits. The file is closed when f goes out of scope, so its
    // bytes are on disk before the caller opens the path.
    f.write(EncodedPicture(w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), kPictureArgb), "PNG"));
    return path;
  }
  static std::unique_ptr<TBitmap> Picture(int w, int h) {
    auto picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf24bit);
    picture->SetSize(w, h);
    picture->Canvas()->Brush()->SetColor(kPictureColor);
    picture->Canvas()->FillRect(Rect(0, 0, w, h));
    return picture;
  }
  // The markers at (100, 100) and (200, 100) at a scale of 1.
  static TBackgroundValues MarkersAt100And200() {
    TBackgroundValues values;
    values.MeasurePoint1_X = 100;
    values.MeasurePoint1_Y = 100;
    values.MeasurePoint2_X = 200;
    values.MeasurePoint2_Y = 100;
    values.MashtabBMPplane = 1;
    return values;
  }
  // Runs the dialog on a picture with the values, worked by work.
  std::unique_ptr<TBackgroundAnswer> Run(const TBitmap& picture, const TBackgroundValues& values,
                                         std::function<void(TMeasureBackBMPForm&)> work,
                                         const QString& source = QString()) {
    // The request holds only a pointer to the picture, so the caller's bitmap has to live until
    // Execute returns.
    TBackgroundRequest request;
    request.Picture = &picture;
    request.SourceFileName = source;
    request.Values = values;
    // Queued before Execute, which does not return until the modal run is over. The work is
    // captured by value, and a failed ASSERT in here leaves only this callback, not the test that
    // called Run.
    TDialogScript::QueueModal([work](TForm& f) {
      auto* dialog = dynamic_cast<TMeasureBackBMPForm*>(&f);
      ASSERT_NE(dialog, nullptr);
      work(*dialog);
    });
    return form->Execute(request);
  }
  // Sends a key press through the application's hook and returns whether it was taken. False means
  // that the key went on to the program, which is then seen in programKeys.
  static bool Key(WORD key) {
    TKeyHookMessage message;
    message.Key = key;
    return Application->HookKey(message, false);
  }
  // The pointer moves the marker with it: released, it is over the grab
  // point again.
  static void DragBy(TShapeMod& marker, int dx, int dy) {
    SendMouse(marker, maPress, mbLeft, true, false, 5, 5);
    SendMouse(marker, maMove, mbLeft, true, false, 5 + dx, 5 + dy);
    SendMouse(marker, maRelease, mbLeft, false, false, 5, 5);
  }
  static TColor PixelAt(TBitmap& b, int x, int y) { return b.Canvas()->Pixels(x, y); }

  QTemporaryDir dir;
  // The program's context the dialog takes its place in.
  TPlanningContext context;
  TMeasureBackBMPForm* form = nullptr;
  std::function<void(TKeyHookMessage&)> previousHook;
  std::vector<WORD> programKeys;
};

TEST_F(MeasureBackBMPDialog, RegistersItselfAsTheBackgroundDialog) {
  EXPECT_EQ(context.BackgroundDialog(), static_cast<IBackgroundPropertiesDialog*>(form));
  EXPECT_EQ(form->Caption(), QStringLiteral("Background Properties"));
}

// A language switch frees the markers before and makes them anew after: the
// dialog is this library's in the context the switch reaches it through.
TEST_F(MeasureBackBMPDialog, ALanguageSwitchRemakesTheMarkers) {
  EXPECT_EQ(context.MeasureBackBMPDialog(), form);
  const TMeasureBackBMPFormView view(*form);
  // A scale the markers do not start with. Without it the later check for 0.1 could not tell a
  // scale set anew by StartCreate from one that was left alone.
  view.SetMashtabBMP(3);
  TReportLanguageDependents languageSwitch(context);
  languageSwitch.FreeCreate();
  // Between the two halves of the switch the pointers have to be null, not left pointing at freed
  // markers, since the form itself lives on.
  EXPECT_EQ(view.StartShape(), nullptr);
  EXPECT_EQ(view.ReperShape(), nullptr);
  languageSwitch.StartCreate();
  ASSERT_NE(view.StartShape(), nullptr);
  ASSERT_NE(view.StopShape(), nullptr);
  ASSERT_NE(view.ReperShape(), nullptr);
  EXPECT_EQ(view.StopShape()->Name(), QStringLiteral("StopShape"));
  EXPECT_EQ(view.ReperShape()->Width(), 50);
  EXPECT_EQ(view.MashtabBMP(), 0.1L);
  EXPECT_EQ(view.newStopXY().X, 150);
}

TEST_F(MeasureBackBMPDialog, TwoMarkersAndADistanceGiveTheScale) {
  struct Case {
    const char* what;
    TPoint start, stop;
    long double distance;
    long double scale;
  };
  // The scale is the typed distance divided by the pixels between the markers: 25 / 50 = 0.5 and
  // 10 / 200 = 0.05. The diagonal is 30 across and 40 down, so 50 pixels, and 100 / 50 = 2.
  const Case cases[] = {
      {"50 pixels apart, 25 m", {100, 120}, {150, 120}, 25, 0.5L},
      {"200 pixels apart, 10 m", {40, 60}, {40, 260}, 10, 0.05L},
      {"diagonal 3-4-5", {10, 10}, {40, 50}, 100, 2},
  };
  const std::unique_ptr<TBitmap> picture = Picture(400, 300);
  for (const Case& c : cases) {
    TBackgroundValues in;
    // The reference point and the angle only pass through this test. Values other than zero show
    // that they come back as handed in, not as defaults.
    in.XReper = 5;
    in.YReper = 7;
    in.MashtabBMPplane = 0.1L;
    in.MeasurePoint1_X = c.start.X;
    in.MeasurePoint1_Y = c.start.Y;
    in.MeasurePoint2_X = c.stop.X;
    in.MeasurePoint2_Y = c.stop.Y;
    in.AngleBackBMP = 12;
    // No case can show a negative distance, so -1 left here would mean that the work never ran.
    long double shownDistance = -1;
    auto answer = Run(*picture, in, [&](TMeasureBackBMPForm& d) {
      const TMeasureBackBMPFormView v(d);
      // Read before the new distance is typed over it. For the first case it is 50 pixels at 0.1,
      // so 5.
      shownDistance = v.DistanceDigitEdit()->ValueReal();
      v.DistanceDigitEdit()->SetValueReal(c.distance);
      v.OkButton()->Click();
    });
    ASSERT_TRUE(answer) << c.what;
    // The distance shown at first is the handed-in points at the handed-in scale.
    const long double apart = std::hypot(static_cast<long double>(c.start.X - c.stop.X),
                                         static_cast<long double>(c.start.Y - c.stop.Y));
    EXPECT_NEAR(static_cast<double>(shownDistance), static_cast<double>(apart * 0.1L), 1e-9) << c.what;
    EXPECT_NEAR(static_cast<double>(answer->Values.MashtabBMPplane), static_cast<double>(c.scale), 1e-12) << c.what;
    EXPECT_EQ(answer->Values.XReper, 5) << c.what;
    EXPECT_EQ(answer->Values.YReper, 7) << c.what;
    EXPECT_EQ(answer->Values.MeasurePoint2_X, c.stop.X) << c.what;
    EXPECT_EQ(answer->Values.AngleBackBMP, 12) << c.what;
    EXPECT_FALSE(answer->Picture) << c.what << ": an unturned picture stays the project's";
  }
}

TEST_F(MeasureBackBMPDialog, DraggedMarkersMeasureAndTheReferenceAtTheOriginKeepsThePointsHandedIn) {
  const std::unique_ptr<TBitmap> picture = Picture(400, 300);
  struct Case {
    const char* what;
    int reperX;
    bool pointsTaken;
  };
  // In both cases the drag takes the stop marker from 150 to 180, 80 pixels from the start marker,
  // and 40 / 80 gives the scale 0.5. Only the points differ: with the reference at the origin the
  // answer keeps the handed-in 150, although its scale was measured at 180.
  const Case cases[] = {{"reference at (0, 0)", 0, false}, {"reference at (30, 0)", 30, true}};
  for (const Case& c : cases) {
    TBackgroundValues in;
    in.XReper = c.reperX;
    in.MashtabBMPplane = 1;
    in.MeasurePoint1_X = 100;
    in.MeasurePoint1_Y = 100;
    in.MeasurePoint2_X = 150;
    in.MeasurePoint2_Y = 100;
    TPoint stopAfterDrag;
    auto answer = Run(*picture, in, [&](TMeasureBackBMPForm& d) {
      const TMeasureBackBMPFormView v(d);
      DragBy(*v.StopShape(), 30, 0);
      stopAfterDrag = v.newStopXY();
      v.DistanceDigitEdit()->SetValueReal(40);
      v.OkButton()->Click();
    });
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(stopAfterDrag.X, 180) << c.what;
    EXPECT_EQ(stopAfterDrag.Y, 100) << c.what;
    EXPECT_NEAR(static_cast<double>(answer->Values.MashtabBMPplane), 0.5, 1e-12) << c.what;
    EXPECT_EQ(answer->Values.XReper, c.reperX) << c.what;
    EXPECT_EQ(answer->Values.MeasurePoint2_X, c.pointsTaken ? 180 : 150) << c.what;
  }
}

TEST_F(MeasureBackBMPDialog, MarkersOnOnePointRefuseOkWithAMessage) {
  const std::unique_ptr<TBitmap> picture = Picture(200, 200);
  TBackgroundValues in;
  in.MashtabBMPplane = 0.1L;
  // Both markers stand at (60, 70), so the distance between them is zero and no scale can be
  // divided out of it.
  in.MeasurePoint1_X = in.MeasurePoint2_X = 60;
  in.MeasurePoint1_Y = in.MeasurePoint2_Y = 70;
  TDialogScript::QueueAnswer(mrOk);
  // Starts as something other than mrNone, so that the check below passes only if the work ran and
  // read mrNone from the dialog after the refused OK.
  TModalResult afterOk = mrCancel;
  auto answer = Run(*picture, in, [&](TMeasureBackBMPForm& d) {
    const TMeasureBackBMPFormView v(d);
    v.OkButton()->Click();
    afterOk = d.ModalResult();
  });
  EXPECT_EQ(afterOk, mrNone) << "the dialog stays open";
  EXPECT_FALSE(answer);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  // The dialog's own modal run is the first entry in the list, which makes the message box the
  // second.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[1].Kind, dkMessageBox);
  EXPECT_TRUE(shown[1].Text.contains(QStringLiteral("one point"))) << shown[1].Text.toStdString();
}

TEST_F(MeasureBackBMPDialog, ResetPutsTheMarkersAtTheirStartingPoints) {
  const std::unique_ptr<TBitmap> picture = Picture(400, 300);
  TBackgroundValues in;
  // These values all lie away from the starting points, so the checks after the click can be met
  // only by the reset itself.
  in.XReper = 200;
  in.YReper = 150;
  in.MeasurePoint1_X = 10;
  in.MeasurePoint2_X = 300;
  in.MashtabBMPplane = 1;
  Run(*picture, in, [](TMeasureBackBMPForm& d) {
    const TMeasureBackBMPFormView v(d);
    v.ResetPointMeasurButton()->Click();
    EXPECT_EQ(v.Coord00().X, 25);
    EXPECT_EQ(v.Coord00().Y, 25);
    EXPECT_EQ(v.newStartXY().X, 50);
    EXPECT_EQ(v.newStartXY().Y, 100);
    EXPECT_EQ(v.newStopXY().X, 150);
    EXPECT_EQ(v.newStopXY().Y, 100);
    // At 100 % each marker's middle pixel is its point: 50 wide at (0, 0),
    // 25 wide from 50 - round(12.5) = 38.
    EXPECT_EQ(v.ReperShape()->Left(), 0);
    EXPECT_EQ(v.ReperShape()->Top(), 0);
    // Half of 25 is 12.5, and the expected 38 = 50 - 12 needs it rounded to the even 12; rounding
    // up to 13 would put the marker at 37. The top follows in the same way, 100 - 12 = 88, and so
    // does the stop marker's left, 150 - 12 = 138.
    EXPECT_EQ(v.StartShape()->Left(), 38);
    EXPECT_EQ(v.StartShape()->Top(), 88);
    EXPECT_EQ(v.StopShape()->Left(), 138);
    EXPECT_EQ(v.StopShape()->Width(), 25);
    d.SetModalResult(mrCancel);
  });
}

TEST_F(MeasureBackBMPDialog, ZoomAtScreenFitsThePictureAndStaysAboveZero) {
  struct Case {
    const char* what;
    int w, h;
    int panelW, panelH;
    QString zoom;
  };
  // The expected zooms leave 8 pixels of each panel side unused and take the smaller ratio: 500 /
  // 1000 = 0.5 against 400 / 500 = 0.8, then 400 / 200 = 2 against 200 / 400 = 0.5. A 4 x 4 panel
  // is smaller than that margin and an empty picture has no side to divide by, so for these two
  // only a zoom above zero is asked.
  const Case cases[] = {
      {"1000 x 500 in 508 x 408", 1000, 500, 508, 408, QStringLiteral("Zoom: 50%")},
      {"200 x 400 in 408 x 208", 200, 400, 408, 208, QStringLiteral("Zoom: 50%")},
      {"tiny panel", 100, 100, 4, 4, QString()},
      {"empty picture", 0, 0, 508, 408, QString()},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<TBitmap> picture = Picture(c.w, c.h);
    Run(*picture, TBackgroundValues{}, [&](TMeasureBackBMPForm& d) {
      const TMeasureBackBMPFormView v(d);
      // The alignment goes first, because an aligned box gets its bounds from its parent's layout
      // and would not keep the size set next.
      v.BMPScrollBox()->SetAlign(alNone);
      v.BMPScrollBox()->SetBounds(0, 40, c.panelW, c.panelH);
      v.MagXYButton()->Click();
      EXPECT_GT(d.KMashtab(), 0) << c.what;
      if (!c.zoom.isEmpty()) {
        EXPECT_EQ(v.ZoomLabel()->Caption(), c.zoom) << c.what;
      }
      if (c.w > 0) {
        // However small the zoom, the image stays at least one pixel wide, which is what the tiny
        // panel comes down to.
        EXPECT_EQ(v.ImageBMP()->Width(), std::max(1, static_cast<int>(std::lrint(c.w * d.KMashtab())))) << c.what;
        // The markers follow the zoom: the start marker's point stays under its middle.
        const TPoint start = v.newStartXY();
        v.Scale11btn()->Click();
        EXPECT_EQ(v.ZoomLabel()->Caption(), QStringLiteral("Zoom: 100%")) << c.what;
        EXPECT_EQ(v.ImageBMP()->Width(), c.w) << c.what;
        EXPECT_EQ(v.newStartXY().X, start.X) << c.what;
      }
      d.SetModalResult(mrCancel);
    });
  }
}

TEST_F(MeasureBackBMPDialog, ZoomInAndOutDoubleAndHalveThePicture) {
  const std::unique_ptr<TBitmap> picture = Picture(300, 200);
  Run(*picture, TBackgroundValues{}, [](TMeasureBackBMPForm& d) {
    const TMeasureBackBMPFormView v(d);
    // One step in and two out: the width goes 300, 600, 300, 150, so the second step out also
    // shows that zooming passes back through 100 % without loss.
    v.MagPlusButton()->Click();
    EXPECT_EQ(v.ImageBMP()->Width(), 600);
    EXPECT_EQ(v.ZoomLabel()->Caption(), QStringLiteral("Zoom: 200%"));
    v.MagMinusButtonn()->Click();
    v.MagMinusButtonn()->Click();
    EXPECT_EQ(v.ImageBMP()->Width(), 150);
    EXPECT_EQ(v.ImageBMP()->Height(), 100);
    EXPECT_EQ(v.ZoomLabel()->Caption(), QStringLiteral("Zoom: 50%"));
    d.SetModalResult(mrCancel);
  });
}

// Zoom In stops where the doubled picture would pass the largest bitmap side.
TEST_F(MeasureBackBMPDialog, ZoomInStopsAtTheLargestPicture) {
  struct Case {
    int w;
    int widthAfter;
    QString zoom;
  };
  // Doubling 16000 gives 32000, which is still allowed; doubling 16001 would give 32002, so the
  // click changes neither the width nor the zoom.
  const Case cases[] = {{16000, 32000, QStringLiteral("Zoom: 200%")}, {16001, 16001, QStringLiteral("Zoom: 100%")}};
  for (const Case& c : cases) {
    const std::unique_ptr<TBitmap> picture = Picture(c.w, 10);
    Run(*picture, TBackgroundValues{}, [&](TMeasureBackBMPForm& d) {
      const TMeasureBackBMPFormView v(d);
      v.MagPlusButton()->Click();
      EXPECT_EQ(v.ImageBMP()->Width(), c.widthAfter) << c.w;
      EXPECT_EQ(v.ZoomLabel()->Caption(), c.zoom) << c.w;
      d.SetModalResult(mrCancel);
    });
  }
}

// The right button drags the picture under the panel once the pointer went
// more than 8 pixels; every move shows the picture point under the pointer;
// the left button on the picture lets the picked marker go.
TEST_F(MeasureBackBMPDialog, PointerPansShowsThePointAndReleasesTheMarker) {
  const std::unique_ptr<TBitmap> picture = Picture(1200, 900);
  const TBackgroundValues in = MarkersAt100And200();
  Run(*picture, in, [&](TMeasureBackBMPForm& d) {
    const TMeasureBackBMPFormView v(d);
    TImage& image = *v.ImageBMP();
    SendMouseShift(image, maMove, mbLeft, TShiftState{}, 280, 300);
    EXPECT_EQ(v.XLabel()->Caption(), QStringLiteral("X: 280"));
    EXPECT_EQ(v.YLabel()->Caption(), QStringLiteral("Y: 300"));

    SendMouseShift(image, maPress, mbRight, TShiftState{}, 300, 300);
    EXPECT_EQ(image.Cursor(), crHandPoint);
    // From the press at (300, 300) this is 5 pixels across and 6 down, short of the threshold.
    SendMouseShift(image, maMove, mbRight, TShiftState{ssRight}, 295, 294);
    EXPECT_EQ(v.BMPScrollBox()->HorzScrollPosition(), 0) << "6 pixels do not pan";
    EXPECT_EQ(v.BMPScrollBox()->VertScrollPosition(), 0);
    // Now 20 across and 30 down. The whole way from the press is scrolled; the pixels spent on
    // reaching the threshold are not taken off.
    SendMouseShift(image, maMove, mbRight, TShiftState{ssRight}, 280, 270);
    EXPECT_EQ(v.BMPScrollBox()->HorzScrollPosition(), 20);
    EXPECT_EQ(v.BMPScrollBox()->VertScrollPosition(), 30);
    // The picture has moved along with the pointer, so in the image's own coordinates the pointer
    // is back at the grab point: 280 + 20 and 270 + 30.
    SendMouseShift(image, maRelease, mbRight, TShiftState{ssRight}, 300, 300);
    EXPECT_EQ(image.Cursor(), crDefault);

    v.MagMinusButtonn()->Click();
    SendMouseShift(image, maMove, mbLeft, TShiftState{}, 100, 60);
    EXPECT_EQ(v.XLabel()->Caption(), QStringLiteral("X: 200")) << "picture pixels at 50 per cent";
    EXPECT_EQ(v.YLabel()->Caption(), QStringLiteral("Y: 120"));

    // A press and release without a move picks the marker, and it stays picked after the button is
    // up.
    SendMouse(*v.StartShape(), maPress, mbLeft, true, false, 5, 5);
    SendMouse(*v.StartShape(), maRelease, mbLeft, false, false, 5, 5);
    EXPECT_TRUE(Key(VK_LEFT)) << "the picked marker takes the arrows";
    SendMouseShift(image, maPress, mbLeft, TShiftState{}, 20, 20);
    SendMouseShift(image, maRelease, mbLeft, TShiftState{ssLeft}, 20, 20);
    // Read only now, because the arrow taken above has already moved the marker; the check below
    // is about the second arrow alone.
    const TPoint start = v.newStartXY();
    EXPECT_FALSE(Key(VK_LEFT)) << "released, the arrows are the program's again";
    EXPECT_EQ(v.newStartXY().X, start.X);
    d.SetModalResult(mrCancel);
  });
}

// The measuring and reference markers are frames with a cross: the spot being
// picked shows through them.
TEST_F(MeasureBackBMPDialog, TheMarkersShowThePictureInsideTheirFrames) {
  const std::unique_ptr<TBitmap> picture = Picture(600, 400);
  Run(*picture, MarkersAt100And200(), [&](TMeasureBackBMPForm& d) {
    const TMeasureBackBMPFormView v(d);
    Application->ProcessMessages();
    for (TShapeMod* marker : {v.StartShape(), v.StopShape(), v.ReperShape()}) {
      ASSERT_NE(marker, nullptr);
      ASSERT_TRUE(marker->Visible());
      // A point off the frame and the cross, an eighth of the side in from the
      // corner that lies on the picture.
      const int in = marker->Width() / 8;
      const TPoint at = PointIn(*marker, TPoint{marker->Width() - in, marker->Height() - in}, d);
      EXPECT_EQ(ShownColor(d, at.X, at.Y), kPictureColor) << marker->Name().toStdString();
    }
    d.SetModalResult(mrCancel);
  });
}

TEST_F(MeasureBackBMPDialog, ArrowKeysNudgeThePickedMarkerAndTheHookGoesBackHoweverItCloses) {
  const std::unique_ptr<TBitmap> picture = Picture(400, 300);
  const TBackgroundValues in = MarkersAt100And200();
  struct Case {
    const char* what;
    TModalResult close;  // mrNone: the work leaves without closing
  };
  // The second case ends the work without a modal result. Execute has to return and give the key
  // hook back on that path too.
  const Case cases[] = {{"cancelled", mrCancel}, {"left open", mrNone}};
  for (const Case& c : cases) {
    programKeys.clear();
    Run(*picture, in, [&](TMeasureBackBMPForm& d) {
      const TMeasureBackBMPFormView v(d);
      // Nothing picked: the program's keys go on as before.
      EXPECT_FALSE(Key(VK_RIGHT)) << c.what;
      SendMouse(*v.StartShape(), maPress, mbLeft, true, false, 5, 5);
      SendMouse(*v.StartShape(), maRelease, mbLeft, false, false, 5, 5);
      const int left = v.StartShape()->Left(), top = v.StartShape()->Top();
      EXPECT_TRUE(Key(VK_RIGHT)) << c.what;
      EXPECT_TRUE(Key(VK_DOWN)) << c.what;
      EXPECT_TRUE(Key(VK_DOWN)) << c.what;
      EXPECT_EQ(v.StartShape()->Left(), left + 1) << c.what;
      EXPECT_EQ(v.StartShape()->Top(), top + 2) << c.what;
      EXPECT_EQ(v.newStartXY().X, 101) << c.what;
      EXPECT_EQ(v.newStartXY().Y, 102) << c.what;
      EXPECT_FALSE(Key(VK_F1)) << c.what;
      if (c.close != mrNone) d.SetModalResult(c.close);
    });
    // The first VK_RIGHT came before a marker was picked, and F1 is not an arrow. The three arrows
    // in between moved the marker and must not reach the program as well.
    EXPECT_EQ(programKeys, (std::vector<WORD>{VK_RIGHT, VK_F1})) << c.what;
    // Closed, the dialog no longer takes the arrows.
    EXPECT_FALSE(Key(VK_LEFT)) << c.what;
    EXPECT_EQ(programKeys.back(), VK_LEFT) << c.what;
  }
}

// Arrows typed into another window of the program (a box over the dialog)
// are that window's: the picked marker stays.
TEST_F(MeasureBackBMPDialog, ArrowsTypedIntoAnotherWindowLeaveThePickedMarker) {
  const std::unique_ptr<TBitmap> picture = Picture(400, 300);
  Run(*picture, MarkersAt100And200(), [&](TMeasureBackBMPForm& d) {
    const TMeasureBackBMPFormView v(d);
    SendMouse(*v.StartShape(), maPress, mbLeft, true, false, 5, 5);
    SendMouse(*v.StartShape(), maRelease, mbLeft, false, false, 5, 5);
    const int left = v.StartShape()->Left(), top = v.StartShape()->Top();
    auto* other = TComponent::Create<TForm>(nullptr);
    auto* edit = new TEdit(other);
    edit->SetParent(other);
    other->SetBounds(600, 100, 200, 80);
    other->Show();
    edit->SetFocus();
    // Focus may arrive only after messages have been handled, so the keys wait until the other
    // window really has it; sent earlier, they could still count as the dialog's.
    ASSERT_TRUE(ProcessMessagesUntil([&] { return KeyboardFocusForm() == other; }));
    programKeys.clear();
    EXPECT_FALSE(Key(VK_RIGHT));
    EXPECT_FALSE(Key(VK_DOWN));
    EXPECT_EQ(v.StartShape()->Left(), left);
    EXPECT_EQ(v.StartShape()->Top(), top);
    EXPECT_EQ(programKeys, (std::vector<WORD>{VK_RIGHT, VK_DOWN})) << "the keys went on to the program";
    // This window was created without an owner, so the test frees it, and does so before the
    // dialog closes. The edit belongs to it and goes with it.
    other->Free();
    d.SetModalResult(mrCancel);
  });
}

TEST_F(MeasureBackBMPDialog, RotationTurnsTheSourceFileIntoItsBoundingBox) {
  struct Case {
    const char* what;
    int w, h;
    long double angle;
    int d, s;
    bool whiteCorners;
  };
  // The box is w cos + h sin wide and w sin + h cos high, rounded. For 400 x 200 at 30 degrees
  // that is 346.4 + 100 = 446 by 200 + 173.2 = 373; for 200 x 200 at 45 degrees it is 282.8, so
  // 283. Right angles fill their box, while other angles leave white corners.
  const Case cases[] = {
      {"90 on 300 x 100", 300, 100, 90, 100, 300, false},
      {"45 on 200 x 200", 200, 200, 45, 283, 283, true},
      {"30 on 400 x 200", 400, 200, 30, 446, 373, true},
      {"-90 on 300 x 100", 300, 100, -90, 100, 300, false},
  };
  for (const Case& c : cases) {
    const QString source = PictureFile(c.w, c.h);
    const std::unique_ptr<TBitmap> picture = Picture(c.w, c.h);
    auto answer = Run(
        *picture, TBackgroundValues{0, 0, 1, 0, 0, 10, 0, 0},
        [&](TMeasureBackBMPForm& d) {
          const TMeasureBackBMPFormView v(d);
          v.AngleDigitEdit()->SetValueReal(c.angle);
          // Called by hand as if typing in the field had ended. The width is checked straight
          // afterwards, so the turn has to be finished within this call.
          v.AngleDigitEdit()->OnChangeFinish(v.AngleDigitEdit());
          EXPECT_EQ(v.Picture_Width(), c.d) << c.what;
          EXPECT_EQ(v.ZoomLabel()->Caption(), QStringLiteral("Zoom: %1%").arg(std::lrint(d.KMashtab() * 100)))
              << c.what << ": the turned picture is zoomed to the panel";
          v.OkButton()->Click();
        },
        source);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->Values.AngleBackBMP, c.angle) << c.what;
    ASSERT_TRUE(answer->Picture) << c.what;
    TBitmap& turned = *answer->Picture;
    ASSERT_EQ(turned.Width(), c.d) << c.what;
    ASSERT_EQ(turned.Height(), c.s) << c.what;
    EXPECT_EQ(PixelAt(turned, c.d / 2, c.s / 2), kPictureColor) << c.what;
    // Each point lies one pixel in from its corner, so the outermost rows and columns do not
    // decide the result.
    const TPoint corners[] = {{1, 1}, {c.d - 2, 1}, {c.d - 2, c.s - 2}, {1, c.s - 2}};
    for (const TPoint& p : corners)
      EXPECT_EQ(PixelAt(turned, p.X, p.Y), c.whiteCorners ? kWhite : kPictureColor)
          << c.what << " at " << p.X << "," << p.Y;
    // Handing the turned picture over in the answer must not take it away from the form, which
    // still holds and shows it after closing.
    EXPECT_EQ(TMeasureBackBMPFormView(*form).Picture_Width(), c.d) << c.what;
    EXPECT_EQ(TMeasureBackBMPFormView(*form).ImageBMP()->Picture()->Width(), c.d) << c.what;
  }
}

TEST_F(MeasureBackBMPDialog, ARotationThatCannotBeDoneLeavesThePicture) {
  const std::unique_ptr<TBitmap> picture = Picture(120, 80);
  const QString missing = QDir(dir.path()).filePath(QStringLiteral("gone.png"));
  QFile junk(QDir(dir.path()).filePath(QStringLiteral("junk.png")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  // Closed here so that the bytes are written out before the dialog opens the file by name.
  junk.close();
  struct Case {
    const char* what;
    QString source;
    long double angle;
  };
  // 31999 x 320 turned 0.6 degrees is 32001 pixels wide: more than a bitmap may be.
  const Case cases[] = {{"missing file", missing, 30},
                        {"not a picture", junk.fileName(), 30},
                        {"turned too wide", PictureFile(31999, 320), 0.6L}};
  // The width in the last case is 31999 cos 0.6 + 320 sin 0.6, about 31997.2 + 3.4 = 32000.6,
  // rounded to 32001. The source file itself still fits, so it is the turned size that is refused.
  for (const Case& c : cases) {
    TDialogScript::QueueAnswer(mrOk);
    auto answer = Run(
        *picture, TBackgroundValues{0, 0, 1, 0, 0, 10, 0, 0},
        [&](TMeasureBackBMPForm& d) {
          const TMeasureBackBMPFormView v(d);
          EXPECT_FALSE(d.RotatePicture(c.angle)) << c.what;
          EXPECT_EQ(v.ImageBMP()->Picture()->Width(), 120) << c.what;
          EXPECT_EQ(v.Picture_Height(), 80) << c.what;
          // A failed turn does not block OK: the dialog still gives an answer, but one without a
          // picture, so the caller keeps its own.
          v.OkButton()->Click();
        },
        c.source);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_FALSE(answer->Picture) << c.what;
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_GE(shown.size(), 2u) << c.what;
    EXPECT_TRUE(shown[1].Text.contains(c.source)) << shown[1].Text.toStdString();
    // Empties the list of shown dialogs, so that in the next case the second entry is that case's
    // own message.
    TDialogScript::Reset();
  }
}

}  // namespace
}  // namespace measure_back_bmp_form_test
