// Coordinates: what the style-aware setters store and refuse, what owners hear
// and when, the arithmetic, and the two stored forms read back bit for bit.

#include "engine3d/class_registry.h"
#include "engine3d/color.h"
#include "engine3d/component_streams.h"
#include "engine3d/coordinates.h"
#include "engine3d/engine_units.h"
#include "engine3d/virtual_filers.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/sys_utils.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace coordinates_test {

TVector4f V4(float x, float y, float z, float w) { return TVector4f{{{x, y, z, w}}}; }

// Bitwise, so that -0 and NaN payloads count.
void ExpectBits(const TVector4f& actual, const TVector4f& expected, const std::string& what = {}) {
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(actual.V[i]), std::bit_cast<uint32_t>(expected.V[i]))
        << what << " component " << i << ": " << actual.V[i] << " vs " << expected.V[i];
}

// A scene-object-like owner: logs CoordinateChanged and NotifyChange in order.
class TLoggingOwner : public TGLCoordinatesUpdateAbleComponent {
public:
  TLoggingOwner() : TGLCoordinatesUpdateAbleComponent(nullptr) {}
  // Only logs and does not call the base class, so the entry stands for exactly one call from the
  // coordinates.
  void CoordinateChanged(TGLCustomCoordinates* Sender) override {
    Log.push_back("coordinate");
    LastSender = Sender;
  }
  // Logged before the base class runs, so the log shows the order in which the coordinates made
  // their two calls.
  void NotifyChange(TObject* Sender) override {
    Log.push_back("change");
    TGLCoordinatesUpdateAbleComponent::NotifyChange(Sender);
  }
  std::vector<std::string> Log;
  // Not owned; it only allows the tests to check which coordinates made the call.
  TGLCustomCoordinates* LastSender = nullptr;
};

TEST(GLCoordinates, ConstructionLeavesZeroAndThePointStyleOrTheGivenValue) {
  // Without an owner and a value, coordinates start as a 2D point at zero. Most tests below
  // therefore give the style explicitly, since the default would refuse SetPoint and SetVector.
  TGLCoordinates3 plain(nullptr);
  ExpectBits(plain.AsVector(), V4(0, 0, 0, 0));
  EXPECT_EQ(plain.Style(), CsPoint2D);

  TLoggingOwner owner;
  // The caller owns the result, and because it is declared after the owner it is destroyed first.
  std::unique_ptr<TGLCoordinates4> made(TGLCoordinates4::CreateInitialized(&owner, V4(1, 2, 3, 7), CsVector));
  ExpectBits(made->AsVector(), V4(1, 2, 3, 7));
  EXPECT_EQ(made->Style(), CsVector);
  EXPECT_EQ(made->Owner(), &owner);
  // Being created with a value is not a change: neither the coordinate hook nor the notification
  // is called.
  EXPECT_TRUE(owner.Log.empty());
  EXPECT_EQ(made->ClassName(), "TGLCoordinates4");
  EXPECT_TRUE(made->InheritsFrom(TGLCustomCoordinates::StaticClass()));
}

// The style decides w: 1 for a point and 0 otherwise, so the 5 given to SetAsVector is dropped in
// all three rows. Two cells are easy to get wrong: SetAsAffineVector keeps z even for a 2D point,
// and SetAsPoint2D clears both z and w even for a CsPoint.
TEST(GLCoordinates, SetToZeroAndTheAsWritersFollowTheStyle) {
  struct Case {
    TGLCoordinatesStyle style;
    TVector4f zero;         // SetToZero
    TVector4f asVector;     // AsVector := (1, 2, 3, 5)
    TVector4f asAffine;     // AsAffineVector := (4, 5, 6)
    TVector4f asPoint2D;    // AsPoint2D := (8, 9)
  };
  const Case cases[] = {
      {CsPoint2D, V4(0, 0, 0, 0), V4(1, 2, 0, 0), V4(4, 5, 6, 0), V4(8, 9, 0, 0)},
      {CsPoint, V4(0, 0, 0, 1), V4(1, 2, 3, 1), V4(4, 5, 6, 1), V4(8, 9, 0, 0)},
      {CsVector, V4(0, 0, 0, 0), V4(1, 2, 3, 0), V4(4, 5, 6, 0), V4(8, 9, 0, 0)},
  };
  for (const Case& c : cases) {
    const std::string what = "style " + std::to_string(c.style);
    TLoggingOwner owner;
    // No component starts at a value that the first step should leave, so a component SetToZero
    // forgot would show up as 7, 8, 9 or 3.
    TGLCoordinates4 coords(&owner, V4(7, 8, 9, 3), c.style);
    coords.SetToZero();
    ExpectBits(coords.AsVector(), c.zero, what + " zero");
    coords.SetAsVector(V4(1, 2, 3, 5));
    ExpectBits(coords.AsVector(), c.asVector, what + " AsVector");
    coords.SetAsAffineVector(TVector3f{{{4, 5, 6}}});
    ExpectBits(coords.AsVector(), c.asAffine, what + " AsAffineVector");
    coords.SetAsPoint2D(TVector2f{{{8, 9}}});
    ExpectBits(coords.AsVector(), c.asPoint2D, what + " AsPoint2D");
    EXPECT_EQ(owner.Log.size(), 8u) << what;  // each of the four, twice
    EXPECT_EQ(coords.Style(), c.style);
  }
  // SetToZero has no style check: an unknown style gives the plain zero.
  TGLCoordinates3 unknown(nullptr, V4(7, 8, 9, 3), CsUnknown);
  unknown.SetToZero();
  ExpectBits(unknown.AsVector(), V4(0, 0, 0, 0));
}

// Runs 14 setters against four styles. A setter on its own style must store and notify; on a wrong
// one it must raise before it has touched the value or the owner.
TEST(GLCoordinates, EachStyleCheckFailsBeforeStoringWithItsMessage) {
  const std::string vectorText = "If you are getting assertions here, consider using the SetPoint procedure";
  const std::string pointText = "If you are getting assertions here, consider using the SetVector procedure";
  const std::string point2DText =
      "If you are getting assertions here, consider using one of the SetVector or SetPoint procedures";
  const std::string plainText = "Assertion failure";
  struct Setter {
    const char* name;
    TGLCoordinatesStyle accepts;  // CsUnknown: every style but CsUnknown
    // Points at one of the four strings above, which must outlive the table.
    const std::string* message;
    std::function<void(TGLCustomCoordinates&)> set;
    TVector4f stored;  // on the accepted style
  };
  const TVector3f v3{{{1, 2, 3}}};
  const TVector4f v4 = V4(1, 2, 3, 4);
  const TVector2f v2{{{1, 2}}};
  // What happens to the extra components differs by setter. SetVector keeps a given w, as 4 and 6
  // show, while SetPoint replaces it with 1. SetPoint2D clears w but keeps the z of a three- or
  // four-component argument, and sets z to 0 only when given x and y alone. The three As setters
  // have no expected value here, because theirs depends on the style.
  const std::vector<Setter> setters = {
      {"SetVector(x, y, z)", CsVector, &vectorText, [](auto& c) { c.SetVector(1, 2, 3); }, V4(1, 2, 3, 0)},
      {"SetVector(V3)", CsVector, &vectorText, [&](auto& c) { c.SetVector(v3); }, V4(1, 2, 3, 0)},
      {"SetVector(V4)", CsVector, &vectorText, [&](auto& c) { c.SetVector(v4); }, V4(1, 2, 3, 4)},
      {"SetVector(x, y, z, w)", CsVector, &vectorText, [](auto& c) { c.SetVector(1, 2, 3, 6); }, V4(1, 2, 3, 6)},
      {"SetPoint(x, y, z)", CsPoint, &pointText, [](auto& c) { c.SetPoint(1, 2, 3); }, V4(1, 2, 3, 1)},
      {"SetPoint(V3)", CsPoint, &pointText, [&](auto& c) { c.SetPoint(v3); }, V4(1, 2, 3, 1)},
      {"SetPoint(V4)", CsPoint, &pointText, [&](auto& c) { c.SetPoint(v4); }, V4(1, 2, 3, 1)},
      {"SetPoint2D(x, y)", CsPoint2D, &point2DText, [](auto& c) { c.SetPoint2D(1, 2); }, V4(1, 2, 0, 0)},
      {"SetPoint2D(V3)", CsPoint2D, &point2DText, [&](auto& c) { c.SetPoint2D(v3); }, V4(1, 2, 3, 0)},
      {"SetPoint2D(V4)", CsPoint2D, &point2DText, [&](auto& c) { c.SetPoint2D(v4); }, V4(1, 2, 3, 0)},
      {"SetPoint2D(V2)", CsPoint2D, &point2DText, [&](auto& c) { c.SetPoint2D(v2); }, V4(1, 2, 0, 0)},
      {"AsVector", CsUnknown, &plainText, [&](auto& c) { c.SetAsVector(v4); }, {}},
      {"AsAffineVector", CsUnknown, &plainText, [&](auto& c) { c.SetAsAffineVector(v3); }, {}},
      {"AsPoint2D", CsUnknown, &plainText, [&](auto& c) { c.SetAsPoint2D(v2); }, {}},
  };
  // All negative and unlike any expected result, so a store that happened before the check could
  // not go unnoticed.
  const TVector4f before = V4(-7, -8, -9, -3);
  for (const Setter& s : setters) {
    for (TGLCoordinatesStyle style : {CsPoint2D, CsPoint, CsVector, CsUnknown}) {
      // For example, SetPoint accepts CsPoint alone, so it is refused on the three others, while
      // AsVector has CsUnknown in its accepts field and is refused only on that style.
      const bool accepted = s.accepts == CsUnknown ? style != CsUnknown : style == s.accepts;
      const std::string what = std::string(s.name) + " on style " + std::to_string(style);
      TLoggingOwner owner;
      TGLCoordinates4 coords(&owner, before, style);
      if (accepted) {
        s.set(coords);
        // The As setters are checked here for their notifications only; the test before this one
        // covers what they store for each style.
        if (s.accepts != CsUnknown) ExpectBits(coords.AsVector(), s.stored, what);
        EXPECT_EQ(owner.Log, (std::vector<std::string>{"coordinate", "change"})) << what;
        continue;
      }
      try {
        s.set(coords);
        ADD_FAILURE() << what << " was accepted";
      } catch (const EAssertionFailed& e) {
        const std::string message = e.what();
        // Compared up to the word line, so the message must name its source but the number after
        // it may change when that source is edited.
        EXPECT_EQ(message.rfind(*s.message + " (coordinates, line ", 0), 0u) << what << ": " << message;
      }
      ExpectBits(coords.AsVector(), before, what);
      // A refused setter must not tell the owner of a change that did not happen.
      EXPECT_TRUE(owner.Log.empty()) << what;
    }
  }
}

// Unlike the colour's component setters, these do not compare with the old value. Each of the four
// calls writes what is already there and still gives one event and two entries in the owner's log,
// 8 in all.
TEST(GLCoordinates, ComponentWritersNotifyEvenWhenTheValueIsUnchanged) {
  TLoggingOwner owner;
  TGLCoordinates4 coords(&owner, V4(1, 2, 3, 4), CsUnknown);  // no style check on X..W
  int events = 0;
  coords.OnNotifyChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &coords);
    ++events;
  };
  coords.SetX(1);
  coords.SetY(2);
  coords.SetZ(3);
  coords.SetW(4);
  EXPECT_EQ(events, 4);
  EXPECT_EQ(owner.Log.size(), 8u);
  EXPECT_EQ(owner.LastSender, &coords);
  // The fifth event, and the last one expected: the silent writes that follow must leave the count
  // at 5.
  coords.SetW(-4);
  ExpectBits(coords.AsVector(), V4(1, 2, 3, -4));

  // The direct accessors store silently.
  coords.SetDirectX(10);
  coords.SetDirectY(20);
  coords.SetDirectZ(30);
  coords.SetDirectW(40);
  EXPECT_EQ(coords.DirectZ(), 30.0f);
  coords.SetDirectVector(V4(5, 6, 7, 8));
  // The address is that of the live vector, so writing through it changes the stored z at once and
  // without a notification. A caller who uses it has to report the change himself.
  coords.AsAddress()[2] = 70;
  ExpectBits(coords.DirectVector(), V4(5, 6, 70, 8));
  EXPECT_EQ(events, 5);
}

// The bracket holds back only the general notification. The coordinate hook is called at once for
// each change inside it, and once more when the bracket closes.
TEST(GLCoordinates, CoordinateChangedReachesTheOwnerInsideAnUpdateBracket) {
  TLoggingOwner owner;
  TGLCoordinates3 coords(&owner, V4(0, 0, 0, 1), CsPoint);
  coords.BeginUpdate();
  coords.SetPoint(1, 2, 3);
  coords.Translate(TVector3f{{{1, 1, 1}}});
  EXPECT_EQ(owner.Log, (std::vector<std::string>{"coordinate", "coordinate"}));
  EXPECT_EQ(owner.LastSender, &coords);
  // Two changes have given two coordinate entries and no change entry so far; closing adds one of
  // each, which makes three and one.
  coords.EndUpdate();
  // The bracket's end: the owner's coordinate hook first, then its notification.
  EXPECT_EQ(owner.Log, (std::vector<std::string>{"coordinate", "coordinate", "coordinate", "change"}));
  // Both steps were stored inside the bracket: 1, 2, 3 moved by 1 each gives 2, 3, 4, and the w of
  // the point stays 1.
  ExpectBits(coords.AsVector(), V4(2, 3, 4, 1));
}

TEST(GLCoordinates, AssignCopiesTheFourComponentsButNotTheStyleSilently) {
  TLoggingOwner owner;
  TGLCoordinates3 point(&owner, V4(1, 2, 3, 1), CsPoint);
  TGLCoordinates4 vector(&owner, V4(4, 5, 6, 0), CsVector);
  // The two classes differ but share the base TGLCustomCoordinates, and that is enough for an
  // assignment.
  vector.Assign(&point);
  // The copy brings along the w of 1, although this is a vector and the style setters without a w
  // would have stored 0. Nothing adapts w to the style after an Assign.
  ExpectBits(vector.AsVector(), V4(1, 2, 3, 1));
  EXPECT_EQ(vector.Style(), CsVector);
  vector.SetDirectVector(V4(7, 8, 9, 0));
  point.Assign(&vector);
  ExpectBits(point.AsVector(), V4(7, 8, 9, 0));
  EXPECT_EQ(point.Style(), CsPoint);
  // Both assignments were silent, so code that assigns coordinates and needs its owner to react
  // must notify it explicitly.
  EXPECT_TRUE(owner.Log.empty());

  // A colour also holds four floats, but being alike in content is not enough: an object of an
  // unrelated class is refused with an error that names both classes.
  TGLColor colour(nullptr);
  try {
    point.Assign(&colour);
    ADD_FAILURE() << "a colour was assigned";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TGLColor to a TGLCoordinates3.");
  }
}

// The operations differ in what they do to w. Translate ignores the 40 it is given, and
// AddScaledVector with four components computes 1 + 2 * 1 = 3, while its three-component form
// leaves w alone. Normalize divides by the length of (3, 0, 4), which is 5, and sets w to 0;
// Invert negates w, and Scale does not touch it.
TEST(GLCoordinates, ArithmeticChangesTheRightComponentsAndNotifiesOnce) {
  struct Case {
    const char* name;
    TVector4f start;
    std::function<void(TGLCustomCoordinates&)> run;
    TVector4f expected;
  };
  const std::vector<Case> cases = {
      {"Translate(V4)", V4(1, 2, 3, 1), [](auto& c) { c.Translate(V4(10, 20, 30, 40)); }, V4(11, 22, 33, 1)},
      {"Translate(V3)", V4(1, 2, 3, 1), [](auto& c) { c.Translate(TVector3f{{{-1, -2, -3}}}); }, V4(0, 0, 0, 1)},
      {"AddScaledVector(V4)", V4(1, 2, 3, 1), [](auto& c) { c.AddScaledVector(2, V4(1, 1, 1, 1)); },
       V4(3, 4, 5, 3)},
      {"AddScaledVector(V3)", V4(1, 2, 3, 1), [](auto& c) { c.AddScaledVector(2, TVector3f{{{1, 1, 1}}}); },
       V4(3, 4, 5, 1)},
      {"Normalize", V4(3, 0, 4, 1), [](auto& c) { c.Normalize(); }, V4(0.6f, 0, 0.8f, 0)},
      {"Invert", V4(1, -2, 3, 1), [](auto& c) { c.Invert(); }, V4(-1, 2, -3, -1)},
      {"Scale", V4(1, -2, 3, 1), [](auto& c) { c.Scale(2); }, V4(2, -4, 6, 1)},
  };
  for (const Case& c : cases) {
    TLoggingOwner owner;
    // The constructor keeps the start value as given, so these are vectors with a w of 1. A change
    // to w would not show if it started at 0 and was only scaled or negated.
    TGLCoordinates4 coords(&owner, c.start, CsVector);
    c.run(coords);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(coords.AsVector().V[i], c.expected.V[i], 1e-6) << c.name << " " << i;
    // However many components an operation changes, the owner hears one pair of calls.
    EXPECT_EQ(owner.Log, (std::vector<std::string>{"coordinate", "change"})) << c.name;
  }

  // A quarter turn about z, by either form of the axis (not normalised), in the
  // sense of the engine's rotation matrices for row vectors: x goes to -y. w stays.
  for (int form = 0; form < 2; ++form) {
    TGLCoordinates3 coords(nullptr, V4(1, 0, 5, 1), CsPoint);
    if (form == 0) coords.Rotate(TVector3f{{{0, 0, 2}}}, std::numbers::pi_v<float> / 2);
    else coords.Rotate(V4(0, 0, 1, 0), std::numbers::pi_v<float> / 2);
    EXPECT_NEAR(coords.X(), 0, 1e-6) << form;
    EXPECT_NEAR(coords.Y(), -1, 1e-6) << form;
    EXPECT_NEAR(coords.Z(), 5, 1e-6) << form;
    // Exact where the others allow for rounding: the turn must not compute w at all.
    EXPECT_EQ(coords.W(), 1.0f) << form;
  }
}

// The w of 100 would spoil any result it entered. Without it the sum of squares is 4 + 9 + 36 =
// 49, which VectorNorm returns as it is and VectorLength as its root, 7.
TEST(GLCoordinates, QueriesLookAtXYZAndEqualsComparesBits) {
  TGLCoordinates4 coords(nullptr, V4(2, -3, 6, 100), CsVector);
  EXPECT_FLOAT_EQ(coords.VectorLength(), 7.0f);
  EXPECT_FLOAT_EQ(coords.VectorNorm(), 49.0f);
  EXPECT_EQ(coords.MaxXYZ(), 6.0f);
  coords.SetDirectVector(V4(-5, -2, -9, 100));
  // The largest signed value and not the largest magnitude: among -5, -2 and -9 it is -2.
  EXPECT_EQ(coords.MaxXYZ(), -2.0f);
  EXPECT_EQ(coords.AsAffineVector().Z, -9.0f);
  EXPECT_EQ(coords.AsPoint2D().Y, -2.0f);

  coords.SetDirectVector(V4(0.0f, 1, 2, 3));
  EXPECT_TRUE(coords.Equals(V4(0.0f, 1, 2, 3)));
  // Numerically 0 and -0 are equal, but their sign bits differ and so the vectors do too. The next
  // check uses the nearest float above 3, which shows that there is no tolerance either.
  EXPECT_FALSE(coords.Equals(V4(-0.0f, 1, 2, 3)));
  EXPECT_FALSE(coords.Equals(V4(0.0f, 1, 2, 3.0000002f)));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  coords.SetDirectVector(V4(nan, 1, 2, 3));
  // An ordinary float comparison would never find a NaN equal to itself; a comparison of bits
  // does. Code that asks whether a value has changed by means of Equals therefore sees an
  // unchanged NaN as unchanged.
  EXPECT_TRUE(coords.Equals(V4(nan, 1, 2, 3)));
}

// Two components for a 2D point, three for a point and all four for a vector, so the text hides a
// z or w that is still stored. Here the 2D point has a z of -3 that is not shown.
TEST(GLCoordinates, AsStringShowsTheComponentsOfTheStyle) {
  struct Case {
    TGLCoordinatesStyle style;
    const char* text;
  };
  const Case cases[] = {{CsPoint2D, "(1; 2.5)"}, {CsPoint, "(1; 2.5; -3)"}, {CsVector, "(1; 2.5; -3; 0.125)"}};
  for (const Case& c : cases) {
    TGLCoordinates4 coords(nullptr, V4(1, 2.5f, -3, 0.125f), c.style);
    EXPECT_EQ(coords.AsString(), c.text);
  }
  TGLCoordinates4 unknown(nullptr, V4(1, 2, 3, 4), CsUnknown);
  // With an unknown style there is no telling how many components to show, so it raises and gives
  // no text.
  EXPECT_THROW(unknown.AsString(), EAssertionFailed);
}

// An owner that stores a colour and, when it has them, its coordinates.
class TStoringOwner : public TPersistent {
public:
  // The start position (9, 8, 7, 1) occurs in no stream, so finding it after a read proves that
  // nothing was written over it.
  explicit TStoringOwner(bool withCoordinates)
      : Colour(nullptr), Position(nullptr, V4(9, 8, 7, 1), CsPoint), withCoordinates_(withCoordinates) {}
  TGLColor Colour;
  TGLCoordinates3 Position;

protected:
  // Both members define their properties directly on the owner's filer, under the plain names
  // Color and Coordinates. The names must differ, since nothing else tells the reader which member
  // a stored property belongs to.
  void DefineProperties(TFiler& Filer) override {
    Colour.DefinePropertiesOn(Filer);
    if (withCoordinates_) Position.DefinePropertiesOn(Filer);
  }

private:
  // False makes an owner that writes the colour alone, true one that knows both properties when it
  // reads.
  bool withCoordinates_;
};

// Builds the stored form by hand, independent of the writer under test: the name with its length,
// the tag, the length of the data and the data. Tests with a wrong length of data use it too.
QByteArray CoordinatesProperty(const QByteArray& data) {
  // The first byte, 0B, is 11, the number of letters in the name. The literal is split so that the
  // C is not taken as a further digit of the escape.
  QByteArray bytes("\x0B" "Coordinates");
  bytes += char(vaBinary);
  const auto length = static_cast<uint32_t>(data.size());
  // Lowest byte first, so a length of 16 becomes 10 00 00 00 on any machine.
  for (int b = 0; b < 4; ++b) bytes += char(length >> (8 * b));
  return bytes + data;
}

TEST(GLCoordinatesStream, ThePointIsSixteenLittleEndianBytesReadBackBitForBit) {
  TGLCoordinates3 point(nullptr, V4(0, 0, 0, 1), CsPoint);
  point.SetPoint(1, 2, 3);
  TMemoryStream stream;
  {
    TWriter writer(stream);
    writer.WriteDefinedProperties(point);
  }
  // The four singles are 1, 2, 3 and the w of 1 that SetPoint stored. Little-endian, 1.0 or
  // 3F800000 becomes 00 00 80 3F. The space in the text is skipped by fromHex.
  EXPECT_EQ(stream.Bytes(), CoordinatesProperty(QByteArray::fromHex("0000803F000000400000404000 00803F")));

  // Values that a careless float conversion would not keep.
  TGLCoordinates3 odd(nullptr, V4(-0.0f, std::bit_cast<float>(0x7FC01234u), 1e-45f, -3.4e38f), CsVector);
  TMemoryStream oddStream;
  {
    TWriter writer(oddStream);
    writer.WriteDefinedProperties(odd);
  }
  for (auto* pair : {&stream, &oddStream}) {
    // Writing left the position at the end, so it has to go back to the start before the reader is
    // created.
    pair->SetPosition(0);
    TGLCoordinates4 copy(nullptr);
    int events = 0;
    copy.OnNotifyChange = [&](TObject*) { ++events; };
    TReader reader(*pair);
    // The points were written from a TGLCoordinates3 and are read into a TGLCoordinates4: the
    // property records no class.
    reader.ReadProperty(copy);
    ExpectBits(copy.AsVector(), pair == &stream ? point.AsVector() : odd.AsVector());
    EXPECT_EQ(events, 0);
    // The style is not part of the stored data either. The copy keeps the one it was built with,
    // even when the data came from a point or a vector.
    EXPECT_EQ(copy.Style(), CsPoint2D);
  }
}

// Reading replaces only what the stream contains. An owner that expects both properties must cope
// with a stream that holds the colour alone and keep its own position.
TEST(GLCoordinatesStream, AStreamWithoutCoordinatesKeepsTheConstructorsValue) {
  TStoringOwner colourOnly(false);
  colourOnly.Colour.SetColor(0.5f, 0.25f, 1, 1);
  TMemoryStream stream;
  {
    TWriter writer(stream);
    writer.WriteDefinedProperties(colourOnly);
  }
  stream.SetPosition(0);
  TStoringOwner reading(true);
  TReader reader(stream);
  while (stream.Position() < stream.Size()) reader.ReadProperty(reading);
  EXPECT_EQ(reading.Colour.Green(), 0.25f);
  ExpectBits(reading.Position.AsVector(), V4(9, 8, 7, 1));
}

TEST(GLCoordinatesStream, DataOfAnotherLengthRaisesAndKeepsTheVector) {
  // Lengths on both sides of the 16 bytes that four singles need, one byte off in each direction
  // included. The length field agrees with the data in each case, so the property itself is well
  // formed and only its size is refused.
  for (int length : {0, 12, 15, 17, 20}) {
    TMemoryStream stream(CoordinatesProperty(QByteArray(length, '\x11')));
    TGLCoordinates3 coords(nullptr, V4(1, 2, 3, 1), CsPoint);
    TReader reader(stream);
    EXPECT_THROW(reader.ReadProperty(coords), EReadError) << length;
    // All or nothing: not even 12 bytes, enough for x, y and z, may be stored in part.
    ExpectBits(coords.AsVector(), V4(1, 2, 3, 1), std::to_string(length));
  }
  // The routine on its own: the data must be exactly what is left.
  TVector4f coords = V4(4, 5, 6, 7);
  // One byte too many. The routine must not take the first 16 and leave the last one behind.
  TMemoryStream tooLong(QByteArray(17, '\x22'));
  EXPECT_THROW(ReadCoordinatesData(tooLong, coords), EReadError);
  ExpectBits(coords, V4(4, 5, 6, 7));
}

TEST(GLCoordinatesFiler, VersionTrueAndTheVectorThenReadBackBitForBit) {
  TGLCoordinates3 point(nullptr, V4(0, 0, 0, 1), CsPoint);
  point.SetPoint(1, 2, 3);
  TMemoryStream stream;
  {
    TBinaryWriter writer(stream);
    point.WriteToFiler(writer);
  }
  // The version 0 is a tagged integer, 02 00, and the 09 after it is the boolean true, which says
  // that a vector follows. The 16 bytes of the vector then stand bare, without the tag and length
  // that the property form puts before them.
  EXPECT_EQ(stream.Bytes(), QByteArray::fromHex("020009" "0000803F0000004000004040 0000803F"));

  stream.SetPosition(0);
  TLoggingOwner owner;
  TGLCoordinates4 copy(&owner, V4(-1, -1, -1, -1), CsVector);
  TBinaryReader reader(stream);
  copy.ReadFromFiler(reader);
  ExpectBits(copy.AsVector(), V4(1, 2, 3, 1));
  // The read must consume exactly what was written, or whatever is stored next in the same stream
  // would be read from the wrong place.
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_TRUE(owner.Log.empty());
  // The copy has taken over a point's w of 1 and remains a vector, since this form stores no style
  // either.
  EXPECT_EQ(copy.Style(), CsVector);
}

// The boolean after the version decides: 09 is followed by a vector, 08 by nothing. In the second
// case the version is 7, stored as a four-byte integer with tag 04, and it is read past without an
// error.
TEST(GLCoordinatesFiler, FalseKeepsTheValueAndAShortStreamRaisesAndKeepsIt) {
  struct Case {
    const char* hex;
    bool raises;
  };
  const Case cases[] = {
      {"020008", false},                               // stored without a vector
      {"04070000 0008", false},                        // a version of another size is not checked
      {"020009 0000803F00000040", true},               // the vector cut short
      {"0200", true},                                  // the boolean missing
  };
  for (const Case& c : cases) {
    TMemoryStream stream(QByteArray::fromHex(c.hex));
    TGLCoordinates3 coords(nullptr, V4(4, 5, 6, 1), CsPoint);
    TBinaryReader reader(stream);
    if (c.raises) {
      EXPECT_THROW(coords.ReadFromFiler(reader), EReadError) << c.hex;
    } else {
      coords.ReadFromFiler(reader);
    }
    // Checked whether or not the read raised. In the third case 8 of the 16 bytes are present, and
    // even so x and y must not have been replaced.
    ExpectBits(coords.AsVector(), V4(4, 5, 6, 1), c.hex);
  }
}

TEST(GLCoordinates, StartUpRegistersThePublishedClasses) {
  // Needed before the lookups, because it is the start-up that enters the classes in the registry.
  // A stream can name only classes registered this way.
  EngineStartup();
  EXPECT_EQ(GetClass("TGLCoordinates2"), &TGLCoordinates2::StaticClass());
  EXPECT_EQ(GetClass("TGLCoordinates3"), &TGLCoordinates3::StaticClass());
  // Written in lower case to show that the lookup ignores case, as Pascal names do.
  EXPECT_EQ(GetClass("tglcoordinates4"), &TGLCoordinates4::StaticClass());
  // The common base class is not registered, so its name finds nothing and the result is null, not
  // an error.
  EXPECT_EQ(GetClass("TGLCustomCoordinates"), nullptr);
}

}  // namespace coordinates_test
