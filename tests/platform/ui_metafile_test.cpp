// TMetafile and TMetafileCanvas: the file's framing (header, counts, alignment,
// end record), object handles, the 16- and 32-bit record forms, what a canvas
// draws as records, and the files read back by an independent converter
// (emf2svg-conv) and XML checker (xmllint).

#include "platform/rtl/file_guard.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/forms.h"
#include "platform/ui/metafile.h"
#include "tests/support/emf_checks.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ui_metafile_test {

using emf_checks::ConvertToSvg;
using emf_checks::CreatedHandle;
using emf_checks::ExpectWellFormed;
using emf_checks::I16At;
using emf_checks::I32At;
using emf_checks::OfType;
using emf_checks::Records;
using emf_checks::SvgColor;
using emf_checks::TRecordView;
using emf_checks::U32At;

// ---- Drawing ----------------------------------------------------------------------------

constexpr TColor kLineColor = 0x0000C0;      // red
constexpr TColor kDashColor = 0x00A000;      // green
// TColor holds red in the lowest byte and blue in the third, so 0xC00000 is blue and 0x0000C0 is
// red.
constexpr TColor kEllipseColor = 0xC00000;   // blue
constexpr TColor kPolygonColor = 0x8000A0;   // purple outline
constexpr TColor kHatchColor = 0x0080FF;     // orange hatch
constexpr TColor kTextColor = 0x604020;

// Lines, a dashed rectangle, an ellipse, a hatched polygon, turned text and a
// bitmap, drawn at (dx, 0) on a canvas of width x 200.
QByteArray DrawSample(int width, int dx) {
  // The recorder lives in an inner block so that it is destroyed before Bytes() is taken, and
  // whatever it adds at its end is in the file.
  TMetafile file(QStringLiteral("Sample"));
  {
    TMetafileCanvas recorder(file, width, 200);
    TCanvas& c = *recorder.Canvas();
    c.Pen()->SetColor(kLineColor);
    c.Pen()->SetWidth(2);
    c.MoveTo(dx + 10, 10);
    c.LineTo(dx + 190, 10);
    c.Polyline({TPoint{dx + 10, 20}, TPoint{dx + 100, 40}, TPoint{dx + 190, 20}});
    // Between here and the next drawing call the pen is briefly one pixel wide in the line colour.
    // Nothing is drawn with it, and the tests expect no pen record for it.
    c.Pen()->SetWidth(1);
    c.Pen()->SetColor(kDashColor);
    c.Pen()->SetStyle(psDash);
    // With a clear brush the rectangle is an outline only. The brush is made solid again before
    // the ellipse.
    c.Brush()->SetStyle(bsClear);
    c.Rectangle(dx + 10, 50, dx + 90, 100);
    c.Pen()->SetStyle(psSolid);
    c.Pen()->SetColor(kEllipseColor);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clWhite);
    c.Ellipse(dx + 100, 50, dx + 190, 100);

    // The hatch and the turned text go through the QPainter behind the canvas, so the recording is
    // tested for drawing that does not come from TCanvas calls.
    QPainter& p = *recorder.DevicePainter();
    p.setPen(QPen(ColorToQColor(kPolygonColor), 1));
    p.setBrush(QBrush(ColorToQColor(kHatchColor), Qt::DiagCrossPattern));
    p.drawPolygon(QPolygon({QPoint(dx + 10, 190), QPoint(dx + 50, 110), QPoint(dx + 90, 190)}));
    // The save and restore keep the translation and rotation to the text. Without them the picture
    // below would be moved and turned as well.
    p.save();
    p.translate(dx + 150, 190);
    // Qt turns clockwise for positive angles, so -90 makes the text read upwards. The file states
    // this as an escapement of +900 tenths of a degree.
    p.rotate(-90);
    p.setPen(ColorToQColor(kTextColor));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    p.drawText(QPoint(0, 0), QStringLiteral("Turned"));
    p.restore();

    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    picture.SetSize(8, 6);
    picture.Canvas()->Brush()->SetColor(clYellow);
    picture.Canvas()->FillRect(Rect(0, 0, 8, 6));
    c.Draw(dx + 170, 120, picture);
  }
  return file.Bytes();
}

// Replays the object records as a device context would and fails on a handle
// created over a live one, a selection or deletion of an unknown handle, the
// deletion of an object selected now or in a saved state, unbalanced saved
// states, and objects still alive at the end.
void ExpectObjectsSound(const QByteArray& file) {
  std::map<uint32_t, uint32_t> live;  // handle -> creating record type
  struct TSelected {
    // A device context has one selected object of each kind. A kind missing here has a stock
    // object or the default selected, which needs no deletion.
    std::map<uint32_t, uint32_t> ByKind;  // creating record type -> handle
  };
  // The last element is the current state and those before it are the saved ones, so there is one
  // element when nothing is saved.
  std::vector<TSelected> states(1);
  for (const TRecordView& r : Records(file)) {
    // The first field after the 8 bytes of type and size is the handle, or the state number for a
    // restore. A record of only 8 bytes, such as EMR_SAVEDC, has no such field.
    const uint32_t arg = r.Size >= 12 ? U32At(file, r.Offset + 8) : 0;
    switch (r.Type) {
      case EMR_CREATEPEN:
      case EMR_CREATEBRUSHINDIRECT:
      case EMR_EXTCREATEFONTINDIRECTW:
        // Index 0 of the handle table stands for the metafile itself, so no created object may
        // take it.
        EXPECT_NE(arg, 0u);
        EXPECT_FALSE(live.count(arg)) << "handle " << arg << " created while alive";
        live[arg] = r.Type;
        break;
      case EMR_SELECTOBJECT:
        // The high bit marks a stock object: 0x80000008 is stock object 8, the null pen. Stock
        // objects are never created or deleted, so they are not looked up in live.
        if ((arg & 0x80000000u) != 0) {
          // A stock object takes the place of its kind: pens 6..8, brushes 0..5, fonts 10..17.
          const uint32_t stock = arg & 0x7FFFFFFFu;
          const uint32_t kind = stock <= 5 ? uint32_t{EMR_CREATEBRUSHINDIRECT}
                                : stock <= 8 ? uint32_t{EMR_CREATEPEN}
                                             : uint32_t{EMR_EXTCREATEFONTINDIRECTW};
          // Forgetting the selected handle makes it deletable: pen 1 selected, then stock pen 8
          // selected, then pen 1 deleted is a valid order.
          states.back().ByKind.erase(kind);
        } else {
          // A fatal assertion leaves only this function; the calling test goes on. It is needed
          // here because live[arg] would otherwise add the unknown handle.
          ASSERT_TRUE(live.count(arg)) << "selects unknown handle " << arg;
          states.back().ByKind[live[arg]] = arg;
        }
        break;
      case EMR_DELETEOBJECT:
        ASSERT_TRUE(live.count(arg)) << "deletes unknown handle " << arg;
        // The saved states are searched too, because a later restore would select the deleted
        // object again.
        for (const TSelected& state : states)
          for (const auto& [kind, handle] : state.ByKind) EXPECT_NE(handle, arg) << "deletes a selected object";
        live.erase(arg);
        break;
      // The copy carries the current selections on. Selections made after the save change only the
      // copy and vanish with the restore.
      case EMR_SAVEDC: states.push_back(states.back()); break;
      case EMR_RESTOREDC:
        ASSERT_GT(states.size(), 1u) << "restores a state never saved";
        // -1 means the state saved last. The replay pops exactly one state, so any other number
        // would put it out of step with the file.
        EXPECT_EQ(I32At(file, r.Offset + 8), -1);
        states.pop_back();
        break;
      default: break;
    }
  }
  EXPECT_EQ(states.size(), 1u) << "saved states left at the end";
  EXPECT_TRUE(live.empty()) << live.size() << " objects left at the end";
}

QString RecordText(const QByteArray& file, const TRecordView& r) {
  // Offset 44 holds the number of UTF-16 units, not bytes, and offset 48 the place of the text
  // counted from the start of the record.
  const uint32_t chars = U32At(file, r.Offset + 44), offset = U32At(file, r.Offset + 48);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData() + r.Offset + offset), chars);
}

// A creating record of the given colour (pens, brushes) or nullptr.
std::vector<TRecordView> CreatedWithColor(const QByteArray& file, uint32_t type, TColor color) {
  // The result lists every matching record in file order and is empty when there is none, so
  // callers can check the count.
  std::vector<TRecordView> out;
  for (const TRecordView& r : OfType(file, type)) {
    // A pen record has handle, style and a two-part width before its colour (8 + 4 + 4 + 8 = 24),
    // a brush record only handle and style (8 + 4 + 4 = 16).
    const uint32_t at = type == EMR_CREATEPEN ? 24 : 16;
    // TColor and the file's colour field share the same byte order, so the values compare
    // directly.
    if (U32At(file, r.Offset + at) == static_cast<uint32_t>(color)) out.push_back(r);
  }
  return out;
}

TEST(UiMetafile, DrawingIsRecordedAsFiguresTextAndOnePicture) {
  const QByteArray emf = DrawSample(200, 0);
  ExpectWellFormed(emf, QStringLiteral("Sample"));
  ExpectObjectsSound(emf);
  // Small coordinates: the 16-bit forms.
  EXPECT_TRUE(OfType(emf, EMR_POLYLINE).empty());
  EXPECT_TRUE(OfType(emf, EMR_POLYGON).empty());
  // One record comes from MoveTo with LineTo, the other from the Polyline call. The rectangle and
  // the ellipse have record types of their own.
  EXPECT_EQ(OfType(emf, EMR_POLYLINE16).size(), 2u);
  ASSERT_EQ(OfType(emf, EMR_POLYGON16).size(), 1u);

  const auto pens = CreatedWithColor(emf, EMR_CREATEPEN, kLineColor);
  // Colour and width were set in separate calls, yet one pen is expected: an object is recorded
  // for what is drawn, not for each property change.
  ASSERT_EQ(pens.size(), 1u);
  EXPECT_EQ(I32At(emf, pens[0].Offset + 16), 2) << "pen width";
  const auto dashed = CreatedWithColor(emf, EMR_CREATEPEN, kDashColor);
  ASSERT_EQ(dashed.size(), 1u);
  EXPECT_EQ(U32At(emf, dashed[0].Offset + 12), PS_DASH);
  const auto hatch = CreatedWithColor(emf, EMR_CREATEBRUSHINDIRECT, kHatchColor);
  ASSERT_EQ(hatch.size(), 1u);
  EXPECT_EQ(U32At(emf, hatch[0].Offset + 12), BS_HATCHED);
  // The hatch number follows the colour in the brush record and has a meaning only for the hatched
  // style checked above.
  EXPECT_EQ(U32At(emf, hatch[0].Offset + 20), HS_DIAGCROSS);

  // The dashed rectangle covers 10..89 x 50..99 and the ellipse 100..189 x 50..99.
  const auto rects = OfType(emf, EMR_RECTANGLE);
  ASSERT_EQ(rects.size(), 1u);
  // The four fields are left, top, right and bottom as passed to Rectangle: 90 and 100 are the
  // edges, one past the last covered pixel.
  EXPECT_EQ((std::vector<int32_t>{I32At(emf, rects[0].Offset + 8), I32At(emf, rects[0].Offset + 12),
                                  I32At(emf, rects[0].Offset + 16), I32At(emf, rects[0].Offset + 20)}),
            (std::vector<int32_t>{10, 50, 90, 100}));
  const auto ellipses = OfType(emf, EMR_ELLIPSE);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_EQ(I32At(emf, ellipses[0].Offset + 8), 100);
  EXPECT_EQ(I32At(emf, ellipses[0].Offset + 16), 190);

  // The turned text: a font turned a quarter left, the text itself.
  const auto fonts = OfType(emf, EMR_EXTCREATEFONTINDIRECTW);
  ASSERT_EQ(fonts.size(), 1u);
  // The size is 8 bytes of type and size, 4 of handle and 320 of font description.
  EXPECT_EQ(fonts[0].Size, 332u);
  // 12 * 96 / 72 = 16. The negative sign asks for the height of the characters, while a positive
  // one would mean the whole cell with its internal leading.
  EXPECT_EQ(I32At(emf, fonts[0].Offset + 12), -16) << "12 points at 96 pixels per inch";
  EXPECT_EQ(I32At(emf, fonts[0].Offset + 20), 900) << "escapement";
  const auto texts = OfType(emf, EMR_EXTTEXTOUTW);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(RecordText(emf, texts[0]), QStringLiteral("Turned"));

  const auto pictures = OfType(emf, EMR_STRETCHDIBITS);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(I32At(emf, pictures[0].Offset + 24), 170);  // x
  EXPECT_EQ(I32At(emf, pictures[0].Offset + 28), 120);  // y

  // The checks above read fields at offsets this test assumes. The converter reads the file with
  // its own code, so a mistake shared by the writer and these checks can still show.
  const std::string svg = ConvertToSvg(emf).toStdString();
  ASSERT_FALSE(svg.empty());
  for (const TColor stroke : {kLineColor, kDashColor, kEllipseColor, kPolygonColor})
    EXPECT_NE(svg.find("stroke=\"" + SvgColor(stroke) + "\""), std::string::npos) << SvgColor(stroke) << "\n" << svg;
  EXPECT_NE(svg.find("Turned"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<image"), std::string::npos) << svg;
  // The first and the last occurrence are at the same place only if there is exactly one.
  EXPECT_EQ(svg.find("<image"), svg.rfind("<image")) << "more than one image";
}

// Every point of the record (the 16-bit forms hold two int16, the others two int32).
std::vector<TEmfPoint> RecordPoints(const QByteArray& file, const TRecordView& r) {
  // The record type alone decides the layout: the size of a point, and whether a list of figure
  // lengths comes before the points.
  const bool short16 = r.Type == EMR_POLYLINE16 || r.Type == EMR_POLYGON16 || r.Type == EMR_POLYPOLYLINE16 ||
                       r.Type == EMR_POLYPOLYGON16;
  const bool poly = r.Type == EMR_POLYPOLYLINE16 || r.Type == EMR_POLYPOLYGON16 || r.Type == EMR_POLYPOLYLINE ||
                    r.Type == EMR_POLYPOLYGON;
  const uint32_t figures = poly ? U32At(file, r.Offset + 24) : 0;
  // The bounds end at 24. A single figure has its point count there, while the poly forms have the
  // number of figures there and the total of points at 28.
  const uint32_t count = U32At(file, r.Offset + (poly ? 28 : 24));
  // With two figures the points start at 32 + 4 * 2 = 40, after one 4-byte length for each figure.
  // A single figure's points start at 28.
  qsizetype at = r.Offset + (poly ? 32 + 4 * figures : 28);
  std::vector<TEmfPoint> out;
  for (uint32_t i = 0; i < count; ++i) {
    if (short16) {
      out.push_back(TEmfPoint{I16At(file, at), I16At(file, at + 2)});
      at += 4;
    } else {
      out.push_back(TEmfPoint{I32At(file, at), I32At(file, at + 4)});
      at += 8;
    }
  }
  // A wrong count or point size would leave at short of the record's end or past it. Four 16-bit
  // points in two figures end at 40 + 16 = 56.
  EXPECT_EQ(at, r.Offset + r.Size) << "points fill the record";
  return out;
}

TEST(UiMetafile, PointsChooseTheShortFormOnlyWhenEveryCoordinateFits) {
  struct TCase {
    int32_t Coordinate;
    bool Short;
  };
  // The values lie on both sides of each 16-bit limit, and the last is the largest 32-bit number,
  // where computing bounds could overflow.
  const TCase cases[] = {{32767, true}, {-32768, true}, {32768, false}, {-32769, false}, {2147483647, false}};
  struct TKind {
    uint32_t Short, Long;
    // Each entry wraps one recording method, so all four kinds run through the same checks. The
    // poly kinds split the four points into two figures of two.
    std::function<bool(TMetafile&, const std::vector<TEmfPoint>&)> Record;
  };
  const TKind kinds[] = {
      {EMR_POLYLINE16, EMR_POLYLINE, [](TMetafile& f, const auto& p) { return f.Polyline(p); }},
      {EMR_POLYGON16, EMR_POLYGON, [](TMetafile& f, const auto& p) { return f.Polygon(p); }},
      {EMR_POLYPOLYLINE16, EMR_POLYPOLYLINE, [](TMetafile& f, const auto& p) { return f.PolyPolyline(p, {2, 2}); }},
      {EMR_POLYPOLYGON16, EMR_POLYPOLYGON, [](TMetafile& f, const auto& p) { return f.PolyPolygon(p, {2, 2}); }},
  };
  for (const TCase& c : cases) {
    for (const TKind& kind : kinds) {
      SCOPED_TRACE(testing::Message() << "coordinate " << c.Coordinate << " record " << kind.Long);
      // The large coordinate on the y of the last point only.
      const std::vector<TEmfPoint> points{{1, 2}, {3, 4}, {5, 6}, {7, c.Coordinate}};
      TMetafile file;
      // Only one of eight coordinates is large. A choice that looked at the first point, or at x
      // alone, would wrongly take the short form.
      ASSERT_TRUE(kind.Record(file, points));
      const QByteArray bytes = file.Bytes();
      ExpectWellFormed(bytes, QString());
      const auto records = OfType(bytes, c.Short ? kind.Short : kind.Long);
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(RecordPoints(bytes, records[0]), points);
      // The record's bounds and the header's cover the points.
      EXPECT_EQ(I32At(bytes, records[0].Offset + 20), std::max(6, c.Coordinate));
      // The header is itself a record with its bounds at the same offsets, so 20 is the bottom
      // edge here too. For -32768 the bottom is 6, the y of the third point, because the large
      // value is then the top.
      EXPECT_EQ(I32At(bytes, 20), std::max(6, c.Coordinate));
    }
  }
  // Counts that do not add up to the points record nothing.
  TMetafile file;
  // Two figures of two need four points but three are given. The call must refuse before writing
  // anything, which the record count of 0 confirms.
  EXPECT_FALSE(file.PolyPolyline({{1, 2}, {3, 4}, {5, 6}}, {2, 2}));
  EXPECT_FALSE(file.Polygon({}));
  EXPECT_EQ(file.RecordCount(), 0);
}

TEST(UiMetafile, WideDrawingUsesTheLongFormsAndStillConverts) {
  // The shift of 39700 puts the smallest x of the drawing at 39710, above 32767, so no figure can
  // use the short form although y stays small.
  const QByteArray emf = DrawSample(40000, 39700);
  ExpectWellFormed(emf, QStringLiteral("Sample"));
  ExpectObjectsSound(emf);
  for (const uint32_t type : {EMR_POLYLINE16, EMR_POLYGON16, EMR_POLYPOLYLINE16, EMR_POLYPOLYGON16})
    EXPECT_TRUE(OfType(emf, type).empty()) << "16-bit record " << type;
  const auto lines = OfType(emf, EMR_POLYLINE);
  ASSERT_EQ(lines.size(), 2u);
  // lines[0] is the MoveTo and LineTo pair, lines[1] the Polyline call, whose x values 10, 100 and
  // 190 are shifted by 39700.
  EXPECT_EQ(RecordPoints(emf, lines[1]), (std::vector<TEmfPoint>{{39710, 20}, {39800, 40}, {39890, 20}}));
  const auto polygons = OfType(emf, EMR_POLYGON);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(RecordPoints(emf, polygons[0]), (std::vector<TEmfPoint>{{39710, 190}, {39750, 110}, {39790, 190}}));
  const auto rects = OfType(emf, EMR_RECTANGLE);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(I32At(emf, rects[0].Offset + 8), 39710);
  // Offset 8 of the header is the left edge of all that was drawn, which is the leftmost figure
  // and not the canvas edge at 0.
  EXPECT_EQ(I32At(emf, 8), 39710) << "header bounds";

  const std::string svg = ConvertToSvg(emf).toStdString();
  ASSERT_FALSE(svg.empty());
  for (const TColor stroke : {kLineColor, kDashColor, kEllipseColor, kPolygonColor})
    EXPECT_NE(svg.find("stroke=\"" + SvgColor(stroke) + "\""), std::string::npos) << SvgColor(stroke);
  EXPECT_NE(svg.find("Turned"), std::string::npos);
  EXPECT_NE(svg.find("<image"), std::string::npos);
}

TEST(UiMetafile, CoordinatesBeyondThirtyTwoBitsAreClampedNotWrapped) {
  TMetafile file;
  {
    TMetafileCanvas recorder(file, 100, 100);
    QPainter& p = *recorder.DevicePainter();
    p.setPen(Qt::black);
    // Each value shows a different error: 4294967296 + 5 cut to 32 bits would become a plausible
    // 5, and 1e12 must stop at the limit of its own sign. The 10 must stay as it is.
    p.drawLine(QPointF(1e12, -1e12), QPointF(4294967296.0 + 5, 10));
  }
  const QByteArray bytes = file.Bytes();
  ExpectWellFormed(bytes, QString());
  const auto lines = OfType(bytes, EMR_POLYLINE);
  // Clamped coordinates are still far beyond 16 bits, so the line is expected in the long form.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(RecordPoints(bytes, lines[0]),
            (std::vector<TEmfPoint>{{2147483647, -2147483647 - 1}, {2147483647, 10}}));
  // The header's frame in hundredths of a millimetre is clamped as well (row 10
  // ends 11 pixels down: 291 hundredths).
  EXPECT_EQ((std::vector<int32_t>{I32At(bytes, 24), I32At(bytes, 28), I32At(bytes, 32), I32At(bytes, 36)}),
            (std::vector<int32_t>{2147483647, -2147483647 - 1, 2147483646, 290}));
}

TEST(UiMetafile, HandlesAreTheLowestFreeIndexAndTheHeaderCountsTheTable) {
  TMetafile file;
  // The first index is 1, since 0 is reserved for the metafile.
  EXPECT_EQ(file.CreatePen(TEmfPen{PS_SOLID, 1, 0xFF}), 1u);
  EXPECT_EQ(file.CreateBrush(TEmfBrush{BS_SOLID, 0xFF00, 0}), 2u);
  file.DeleteObject(1);
  EXPECT_EQ(file.CreateFont(TEmfFont{}), 1u) << "the deleted pen's index";
  // Indexes 1 and 2 are both in use again, so the table has to grow.
  EXPECT_EQ(file.CreatePen(TEmfPen{}), 3u);
  file.DeleteObject(2);
  file.DeleteObject(2);  // twice: recorded once
  // Three calls to DeleteObject leave two records, one for index 1 and one for index 2. Bytes() is
  // taken in the middle of recording here, and the objects created afterwards must still be
  // recorded correctly.
  EXPECT_EQ(OfType(file.Bytes(), EMR_DELETEOBJECT).size(), 2u);
  EXPECT_EQ(file.CreateBrush(TEmfBrush{}), 2u);
  const QByteArray bytes = file.Bytes();
  // The handle count is the low 16 bits at offset 56. It covers the reserved index 0, so the
  // highest index 3 gives 4, however often an index was reused.
  EXPECT_EQ(U32At(bytes, 56) & 0xFFFFu, 4u);
  ExpectWellFormed(bytes, QString());

  // A canvas that changes its pen colour a hundred times still needs only a few
  // table entries, and never deletes what is selected.
  TMetafile drawn;
  {
    TMetafileCanvas recorder(drawn, 300, 300);
    TCanvas& c = *recorder.Canvas();
    // Every round changes both colours, so each rectangle needs a new pen and a new brush.
    for (int i = 0; i < 100; ++i) {
      c.Pen()->SetColor(RGB(static_cast<uint8_t>(i), 0, 0));
      c.Brush()->SetColor(RGB(0, static_cast<uint8_t>(i), 0));
      c.Rectangle(i, i, i + 10, i + 10);
    }
  }
  const QByteArray drawnBytes = drawn.Bytes();
  ExpectWellFormed(drawnBytes, QString());
  ExpectObjectsSound(drawnBytes);
  // One pen for each of the hundred reds from 0 to 99. Only the indexes are reused, not the
  // objects.
  EXPECT_EQ(OfType(drawnBytes, EMR_CREATEPEN).size(), 100u);
  // If a new object is created before the old one is released, pen and brush take two indexes each
  // for a moment: 1 + 2 + 2 = 5 with the reserved one. A canvas that never deleted would need
  // about two hundred.
  EXPECT_LE(U32At(drawnBytes, 56) & 0xFFFFu, 5u);
}

TEST(UiMetafile, PixelsAreUnknownAndSettingOneRecordsAOnePixelRectangle) {
  TMetafile file;
  {
    TMetafileCanvas recorder(file, 50, 50);
    TCanvas& c = *recorder.Canvas();
    c.Brush()->SetColor(clWhite);
    c.FillRect(Rect(0, 0, 50, 50));
    // The point was just filled with white, yet the answer is -1, the same as for a point outside:
    // a recording canvas keeps records and has no pixels to read.
    EXPECT_EQ(c.Pixels(5, 7), -1);
    EXPECT_EQ(c.Pixels(60, 7), -1);
    c.SetPixels(5, 7, 0x123456);
  }
  const QByteArray bytes = file.Bytes();
  ExpectWellFormed(bytes, QString());
  ExpectObjectsSound(bytes);
  const auto rects = OfType(bytes, EMR_RECTANGLE);
  // The first rectangle is the FillRect above and the second the single pixel, so the checks below
  // use rects[1].
  ASSERT_EQ(rects.size(), 2u);
  // Drawn without a pen, a box of (5, 7)-(7, 9) fills exactly the pixel (5, 7).
  EXPECT_EQ((std::vector<int32_t>{I32At(bytes, rects[1].Offset + 8), I32At(bytes, rects[1].Offset + 12),
                                  I32At(bytes, rects[1].Offset + 16), I32At(bytes, rects[1].Offset + 20)}),
            (std::vector<int32_t>{5, 7, 7, 9}));
  // The brush in use then has the pixel's colour, and the pen is the null stock pen.
  uint32_t brush = 0, pen = 0;
  // The file is replayed up to the pixel's rectangle to learn which objects are selected when it
  // is drawn. A reused handle simply takes the colour of its latest creation.
  std::map<uint32_t, uint32_t> brushColor;
  for (const TRecordView& r : Records(bytes)) {
    // Stopping before the rectangle keeps later selections from replacing the ones it was drawn
    // with.
    if (r.Offset == rects[1].Offset) break;
    if (r.Type == EMR_CREATEBRUSHINDIRECT) brushColor[U32At(bytes, r.Offset + 8)] = U32At(bytes, r.Offset + 16);
    if (r.Type == EMR_SELECTOBJECT) {
      const uint32_t h = U32At(bytes, r.Offset + 8);
      // A selection counts as a pen if it is the null stock pen or a created handle not known as a
      // brush. That is enough here because the drawing has no text and so needs no font.
      if (h == 0x80000008u || (h < 0x80000000u && !brushColor.count(h)))
        pen = h;
      else
        brush = h;
    }
  }
  EXPECT_EQ(pen, 0x80000008u);
  // A stock brush would have no entry in the map. Checking first also keeps the lookup below from
  // adding one.
  ASSERT_TRUE(brushColor.count(brush));
  EXPECT_EQ(brushColor[brush], 0x123456u);
}

TEST(UiMetafile, PicturesAreRecordedOnlyWhenTheirSizeIsAllowed) {
  QImage image(3, 2, QImage::Format_RGB32);
  // All six pixels differ in every colour byte, so swapped rows, columns or colour channels cannot
  // go unnoticed.
  image.setPixel(0, 0, 0xFF102030);
  image.setPixel(1, 0, 0xFF405060);
  image.setPixel(2, 0, 0xFF708090);
  image.setPixel(0, 1, 0xFFA0B0C0);
  image.setPixel(1, 1, 0xFFD0E0F0);
  image.setPixel(2, 1, 0xFF010203);
  struct TCase {
    const char* Name;
    // An empty function means that no rule is set, and the picture is then recorded without
    // asking.
    std::function<bool(int64_t, int64_t)> Allowed;
    size_t Records;
  };
  std::vector<std::pair<int64_t, int64_t>> asked;
  const TCase cases[] = {
      {"no rule", nullptr, 1},
      {"allowed", [&](int64_t w, int64_t h) { asked.emplace_back(w, h); return true; }, 1},
      {"refused", [&](int64_t w, int64_t h) { asked.emplace_back(w, h); return false; }, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both cases with a rule write to the same list, so it has to be emptied for each.
    asked.clear();
    TMetafile file;
    {
      TMetafileCanvas recorder(file, 100, 100);
      // The rule is set before the first drawing call, because it is asked while a picture is
      // being recorded.
      recorder.PictureSizeAllowed = c.Allowed;
      recorder.Canvas()->DrawImage(20, 30, image);
    }
    const QByteArray bytes = file.Bytes();
    ExpectWellFormed(bytes, QString());
    if (c.Allowed) {
      // The rule is asked once, with width before height: (3, 2).
      EXPECT_EQ(asked, (std::vector<std::pair<int64_t, int64_t>>{{3, 2}}));
    }
    const auto pictures = OfType(bytes, EMR_STRETCHDIBITS);
    ASSERT_EQ(pictures.size(), c.Records);
    // A refused picture leaves no record to examine, while the file around it must still be well
    // formed.
    if (c.Records == 0) continue;
    const uint32_t at = pictures[0].Offset;
    // 80 bytes of fixed fields, 40 of bitmap header and 3 * 2 pixels of 4 bytes: 144 in all, with
    // no colour table.
    EXPECT_EQ(pictures[0].Size, 80u + 40u + 3u * 2u * 4u);
    EXPECT_EQ((std::vector<int32_t>{I32At(bytes, at + 24), I32At(bytes, at + 28), I32At(bytes, at + 72),
                                    I32At(bytes, at + 76)}),
              (std::vector<int32_t>{20, 30, 3, 2}))
        << "destination";
    // The offsets of the bitmap header and of the pixels are counted from the start of the record,
    // so the record's own place in the file is added.
    const uint32_t info = at + U32At(bytes, at + 48), bits = at + U32At(bytes, at + 56);
    EXPECT_EQ(I32At(bytes, info + 4), 3);
    // In a bitmap header a positive height means that the bottom row is stored first; top-down
    // rows would need -2.
    EXPECT_EQ(I32At(bytes, info + 8), 2) << "bottom-up rows";
    // Two 16-bit fields are read as one number: the planes in the low half and the bits per pixel
    // in the high half.
    EXPECT_EQ(U32At(bytes, info + 12), 32u << 16 | 1u) << "one plane of 32 bits";
    // The bottom row first, each pixel as the bytes B, G, R, A.
    EXPECT_EQ(U32At(bytes, bits), 0xFFA0B0C0u);
    // A row takes 3 * 4 = 12 bytes. Offset 8 is therefore the last pixel of the bottom row, 12 the
    // first of the top row and 20 the last one.
    EXPECT_EQ(U32At(bytes, bits + 8), 0xFF010203u);
    EXPECT_EQ(U32At(bytes, bits + 12), 0xFF102030u);
    EXPECT_EQ(U32At(bytes, bits + 20), 0xFF708090u);
  }
}

TEST(UiMetafile, RoundedRectanglesAndClipsHaveTheirOwnRecords) {
  TMetafile file;
  {
    TMetafileCanvas recorder(file, 200, 200);
    TCanvas& c = *recorder.Canvas();
    c.RoundRect(10, 20, 110, 80, 16, 12);
    QPainter& p = *recorder.DevicePainter();
    // Qt gives the clip as a position and a size; the record needs edges: 5 + 50 = 55 and 5 + 40 =
    // 45.
    p.setClipRect(QRect(5, 5, 50, 40));
    // Another pen inside the clip: the one before stays alive for the restore.
    p.setPen(Qt::red);
    p.drawLine(0, 0, 100, 100);
    // Intersecting can only make a clip smaller, so the way to lift it is to restore the state
    // saved before it. This is why a save comes ahead of the clip record.
    p.setClipping(false);
    p.drawLine(0, 100, 100, 0);
  }
  const QByteArray bytes = file.Bytes();
  ExpectWellFormed(bytes, QString());
  // The pen selected before the clip is still held by the saved state. Deleting it when the red
  // pen takes over would fail in this check.
  ExpectObjectsSound(bytes);
  const auto rounded = OfType(bytes, EMR_ROUNDRECT);
  ASSERT_EQ(rounded.size(), 1u);
  std::vector<int32_t> fields;
  // The six fields are the box, then the width and height of the corner ellipse, in the order of
  // the RoundRect arguments.
  for (int i = 0; i < 6; ++i) fields.push_back(I32At(bytes, rounded[0].Offset + 8 + 4 * i));
  EXPECT_EQ(fields, (std::vector<int32_t>{10, 20, 110, 80, 16, 12}));
  // The clip lies around the first line only.
  std::vector<uint32_t> order;
  for (const TRecordView& r : Records(bytes))
    if (r.Type == EMR_SAVEDC || r.Type == EMR_INTERSECTCLIPRECT || r.Type == EMR_RESTOREDC ||
        r.Type == EMR_POLYLINE16)
      order.push_back(r.Type);
  // The second line has to come after the restore, otherwise a reader of the file would cut it off
  // at the clip.
  EXPECT_EQ(order, (std::vector<uint32_t>{EMR_SAVEDC, EMR_INTERSECTCLIPRECT, EMR_POLYLINE16, EMR_RESTOREDC,
                                          EMR_POLYLINE16}));
  const auto clip = OfType(bytes, EMR_INTERSECTCLIPRECT);
  ASSERT_EQ(clip.size(), 1u);
  EXPECT_EQ((std::vector<int32_t>{I32At(bytes, clip[0].Offset + 8), I32At(bytes, clip[0].Offset + 12),
                                  I32At(bytes, clip[0].Offset + 16), I32At(bytes, clip[0].Offset + 20)}),
            (std::vector<int32_t>{5, 5, 55, 45}));
}

TEST(UiMetafile, ChartPaintedOnTheCanvasIsRecordedAndConverts) {
  TForm* form = TComponent::Create<TForm>(nullptr);
  form->SetBounds(0, 0, 500, 400);
  auto* chart = new TChart(form);
  chart->SetParent(form);
  chart->SetBounds(0, 0, 400, 300);
  chart->LeftAxis()->SetMinMax(0, 100);
  chart->BottomAxis()->SetMinMax(0, 100);
  auto* series = new TLineSeries(form);
  series->SetParentChart(chart);
  constexpr TColor kSeries = 0x3070E0;
  series->SetSeriesColor(kSeries);
  // The values jump up and down (0, 37, 74, 11, 48 and so on) and the remainder keeps them below
  // 100, so all points lie inside the axes set above.
  for (int i = 0; i <= 10; ++i) series->AddXY(i * 10, (i * 37) % 100);

  TMetafile file(QStringLiteral("Chart"));
  {
    TMetafileCanvas recorder(file, 400, 300);
    chart->PaintTo(*recorder.Canvas(), Rect(0, 0, 400, 300));
  }
  // The form goes before the file is read, so the recording must not depend on the chart any more.
  // Chart and series were created with the form as owner and are not freed separately.
  form->Free();
  const QByteArray bytes = file.Bytes();
  ExpectWellFormed(bytes, QStringLiteral("Chart"));
  ExpectObjectsSound(bytes);
  // Drawn as figures and text, not as one picture.
  EXPECT_TRUE(OfType(bytes, EMR_STRETCHDIBITS).empty());
  EXPECT_FALSE(OfType(bytes, EMR_EXTTEXTOUTW).empty());
  // The series colour must appear as a pen of its own, which shows that the line itself was
  // recorded and not just the axes and labels.
  EXPECT_FALSE(CreatedWithColor(bytes, EMR_CREATEPEN, kSeries).empty());
  const std::string svg = ConvertToSvg(bytes).toStdString();
  ASSERT_FALSE(svg.empty());
  EXPECT_NE(svg.find("stroke=\"" + SvgColor(kSeries) + "\""), std::string::npos) << svg.substr(0, 4000);
}

QByteArray ReadAll(const QString& name) {
  QFile f(name);
  // A file that cannot be opened reads as empty, so comparing with non-empty contents also fails
  // when the file is missing.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(UiMetafile, SavingReplacesTheFileOnlyWhenComplete) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = dir.filePath(QStringLiteral("plan.emf"));
  {
    // The inner block closes the file, so the old contents are written out before the save
    // replaces them.
    QFile old(name);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(50, 'x'));
  }
  TMetafile file(QStringLiteral("Saved"));
  {
    TMetafileCanvas recorder(file, 100, 100);
    recorder.Canvas()->Rectangle(1, 1, 50, 50);
  }
  // An existing file the user chose to replace (the save dialog's Yes) is overwritten.
  NoteReplaceConfirmed(name);
  file.SaveToFile(name);
  // The 50 old bytes must be gone completely, with none left behind or in front of the new
  // contents.
  EXPECT_EQ(ReadAll(name), file.Bytes());
  // Hidden files are listed as well, so a temporary file left beside the target would show up.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plan.emf")});

  // A write that fails half-way names the file and leaves the old one.
  TMetafile larger(QStringLiteral("Larger"));
  {
    TMetafileCanvas recorder(larger, 100, 100);
    // Fifty ellipses make this file larger than the saved one, so the size limit below is reached
    // during the write and not by chance avoided.
    for (int i = 0; i < 50; ++i) recorder.Canvas()->Ellipse(i, i, i + 20, i + 20);
  }
  const QByteArray before = ReadAll(name);
  try {
    // The limit is the size of the old file, so a write can begin but not finish. It lives only
    // inside the try block and is lifted before the files are read and compared.
    TFileSizeLimit limit(static_cast<rlim_t>(before.size()));
    larger.SaveToFile(name);
    // Without this line a save that raised no error would pass the test unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find(name.toStdString()), std::string::npos) << e.what();
  }
  // The old contents must be whole, which rules out writing straight into the target file: that
  // would have cut it short or mixed the two.
  EXPECT_EQ(ReadAll(name), before);
  // The failed attempt has to clear away its partial file as well.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plan.emf")});

  // A folder that is not there: the error names the file.
  const QString missing = dir.filePath(QStringLiteral("no/such/plan.emf"));
  try {
    // Here the failure comes before any byte is written, as neither parent folder exists. It must
    // raise the same kind of error as a write that breaks off.
    file.SaveToFile(missing);
    ADD_FAILURE() << "no error";
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find(missing.toStdString()), std::string::npos) << e.what();
  }
}

}  // namespace ui_metafile_test
