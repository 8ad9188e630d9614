// Extruded text on a recording GL table: what it measures with Liberation
// Sans, which changes fetch a new font entry and which only rebuild the
// text's own list, how the list places, scales and aligns each line and which
// glyph lists it calls, the property rules and the shared entries.

#include "engine3d/class_registry.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/render_context_info.h"
#include "platform/rtl/assertions.h"
#include "scene3d/space_text.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace space_text_test {

using engine_test_support::TRecordingContext;
using Calls = std::vector<std::string>;

class SpaceTexts : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    ActivateRecordingContext();
  }
  void TearDown() override {
    // Destroying the last text of an entry deletes its glyph lists, so the texts have to go before
    // the manager is freed and the context stops.
    texts.clear();
    FreeFontManager();
    StopRecordingContext();
  }
  // The text has no owner component; the vector alone keeps it. The reference stays valid when the
  // vector grows, because the elements are pointers, and ends when the element is erased or the
  // vector cleared.
  TGLSpaceText& Text(const QString& text, TSpaceTextCharRange range = stcrDefault) {
    texts.push_back(std::make_unique<TGLSpaceText>(nullptr));
    texts.back()->SetCharacterRange(range);
    texts.back()->SetText(text);
    return *texts.back();
  }
  // What drawing asks of the text before its list: the font entry.
  void Fetch(TGLSpaceText& text) { text.DoRender(rci, false, false); }
  // Calls BuildList directly and does not fetch an entry, so a Fetch must come first. The log is
  // cleared before the build and returned as a copy, so the result holds this build's calls alone
  // and outlives later clears.
  Calls Build(TGLSpaceText& text) {
    gl.ClearLog();
    text.BuildList(rci);
    return gl.Log();
  }
  // Expected strings are compared character by character with the log, so floats must go through
  // the recorder's own formatting.
  static std::string F(float value) { return RecordedFloat(value); }
  // Asks the context that is current at the time of the call; a test with two contexts has to
  // activate the right one first.
  bool IsList(GLuint name) { return ThreadGLFunctions().IsList(name) != GL_FALSE; }

  std::vector<std::unique_ptr<TGLSpaceText>> texts;
};

TEST_F(SpaceTexts, MeasuresInTheEmUnitOfTheFont) {
  TGLSpaceText& text = Text(QStringLiteral("x"));
  EXPECT_EQ(text.TextWidth(QStringLiteral("W")), 0) << "no entry yet, nothing measured";
  Fetch(text);
  const float w = text.TextWidth(QStringLiteral("W"));
  // The font has 2048 units to the em and "W" advances by 1933 of them, about 0.944 em.
  EXPECT_FLOAT_EQ(w, 1933 / 2048.0f);
  // The width is the plain sum of the advances, with no kerning between the two letters.
  EXPECT_FLOAT_EQ(text.TextWidth(QStringLiteral("WW")), 2 * w);
  EXPECT_GT(text.TextWidth(QStringLiteral("M")), text.TextWidth(QStringLiteral("i")));
  // The depth is signed: parts below the base line give a negative value and a line without any
  // gives 0.
  EXPECT_LT(text.TextMaxUnder(QStringLiteral("g")), -0.1f) << "a descender";
  EXPECT_EQ(text.TextMaxUnder(QStringLiteral("Hix")), 0) << "flat on the base line";
  // The bowl of "a" dips below the base line by its overshoot, 20 of 2048.
  EXPECT_FLOAT_EQ(text.TextMaxUnder(QStringLiteral("a")), -20 / 2048.0f);
  // The height counts from the base line up: a capital reaches 1409 of 2048 units, about 0.688 em.
  EXPECT_FLOAT_EQ(text.TextMaxHeight(QStringLiteral("H")), 1409 / 2048.0f);
  EXPECT_GT(text.TextMaxHeight(QStringLiteral("Hd")), text.TextMaxHeight(QStringLiteral("H")));
  // An empty argument measures the text's own.
  EXPECT_EQ(text.TextWidth(), text.TextWidth(QStringLiteral("x")));
}

TEST_F(SpaceTexts, CharactersOutsideTheRangeAreNeitherMeasuredNorDrawn) {
  TGLSpaceText& numbers = Text(QStringLiteral("a1b2"), stcrNumbers);
  Fetch(numbers);
  float width, under, height, width12, under12, height12;
  // "a1b2" loses its letters to the range and is measured as "12", so the two sets of metrics must
  // agree exactly.
  numbers.TextMetrics(QString(), width, under, height);
  numbers.TextMetrics(QStringLiteral("12"), width12, under12, height12);
  EXPECT_GT(width12, 0);
  EXPECT_EQ(width, width12);
  EXPECT_EQ(under, under12);
  EXPECT_EQ(height, height12);
  const GLuint first = numbers.FontEntry()->FVirtualHandle->Handle();
  const Calls calls = Build(numbers);
  // The lists of this range begin at "0", code 48. With the base at first - 48, code 49 calls list
  // first + 1, the glyph of "1". The difference is unsigned, so a first name below 48 wraps
  // instead of turning negative.
  EXPECT_EQ(gl.CallsOf("glListBase"), Calls{"glListBase(" + std::to_string(first - 48) + ")"});
  EXPECT_EQ(gl.CallsOf("glCallLists"), Calls{"glCallLists(2, GL_UNSIGNED_BYTE, (49, 50))"});

  // A text without a single character of its range draws nothing and measures 0.
  TGLSpaceText& letters = Text(QStringLiteral("abc"), stcrNumbers);
  Fetch(letters);
  EXPECT_EQ(letters.TextWidth(), 0);
  EXPECT_EQ(letters.TextMaxHeight(), 0);
  // A text height asks for a scale of that height over the measured one. The measured height is 0
  // here, so the list has to leave the scale out.
  letters.SetTextHeight(1);
  Build(letters);
  EXPECT_EQ(gl.CountOf("glCallLists"), 0u);
  EXPECT_EQ(gl.CountOf("glScalef"), 0u) << "no scale by 1 / 0";

  // 8-bit ranges draw the Windows-1252 bytes, the wide range UTF-16 units.
  TGLSpaceText& ansi = Text(QStringLiteral("\u20AC\u00E9\u0416"));
  Fetch(ansi);
  Build(ansi);
  // The euro sign is byte 128 and the accented e byte 233 in Windows-1252. The Cyrillic letter has
  // no byte there and is drawn as "?", code 63.
  EXPECT_EQ(gl.CallsOf("glCallLists"), Calls{"glCallLists(3, GL_UNSIGNED_BYTE, (128, 233, 63))"});
  TGLSpaceText& wide = Text(QStringLiteral("\u0416x\u20AC"), stcrWide);
  Fetch(wide);
  Build(wide);
  // The Cyrillic letter is unit 1046 and "x" is 120. The euro sign lies outside the wide range, so
  // it is neither called here nor counted in the width below.
  EXPECT_EQ(gl.CallsOf("glCallLists"), Calls{"glCallLists(2, GL_UNSIGNED_SHORT, (1046, 120))"});
  EXPECT_EQ(wide.TextWidth(), wide.TextWidth(QStringLiteral("\u0416x")));
}

TEST_F(SpaceTexts, TextsOfTheSameFontShareOneEntry) {
  TGLSpaceText& a = Text(QStringLiteral("Hi"));
  TGLSpaceText& b = Text(QStringLiteral("Ho"));
  Fetch(a);
  // Clearing the log after the first fetch makes the count below speak for the second text only.
  gl.ClearLog();
  Fetch(b);
  EXPECT_EQ(gl.CountOf("glGenLists"), 0u);
  ASSERT_NE(a.FontEntry(), nullptr);
  EXPECT_EQ(a.FontEntry(), b.FontEntry());
  EXPECT_EQ(a.FontEntry()->RefCount, 2);
  // The list name is kept as a number because the entry is gone once the last text is destroyed
  // and can't be asked any more.
  const GLuint first = a.FontEntry()->FVirtualHandle->Handle();

  texts.erase(texts.begin());
  // The entry lives as long as its reference count is above zero: erasing one text takes it from 2
  // to 1, and only the second removal deletes the lists.
  EXPECT_TRUE(IsList(first));
  EXPECT_EQ(b.FontEntry()->RefCount, 1);
  texts.clear();
  EXPECT_FALSE(IsList(first));
  EXPECT_EQ(FontManager()->Count(), 0);
}

// Font, style, extrusion, deviation and range fetch a new entry; the
// others rebuild only the text's own list.
TEST_F(SpaceTexts, WhatFetchesANewEntryAndWhatOnlyRebuildsTheTextsList) {
  struct Case {
    const char* what;
    std::function<void(TGLSpaceText&)> change;
    // True where the change marks the font as changed and the next fetch generates lists; false
    // where the entry and its lists must survive.
    bool newEntry;
  };
  const Case cases[] = {
      {"font name", [](TGLSpaceText& t) { t.Font()->SetName(QStringLiteral("Times New Roman")); }, true},
      {"font style", [](TGLSpaceText& t) { t.Font()->SetStyle({fsBold}); }, true},
      {"extrusion", [](TGLSpaceText& t) { t.SetExtrusion(0.5f); }, true},
      {"deviation", [](TGLSpaceText& t) { t.SetAllowedDeviation(0.02f); }, true},
      {"range", [](TGLSpaceText& t) { t.SetCharacterRange(stcrAlphaNum); }, true},
      {"oblique", [](TGLSpaceText& t) { t.SetOblique(30); }, false},
      {"aspect ratio", [](TGLSpaceText& t) { t.SetAspectRatio(2); }, false},
      {"text height", [](TGLSpaceText& t) { t.SetTextHeight(3); }, false},
      {"text", [](TGLSpaceText& t) { t.SetText(QStringLiteral("Other")); }, false},
  };
  // What an entry is for: the manager keeps one entry per key.
  auto keyOf = [](const TFontEntry& e) {
    // The tuple copies the values, so a key taken before the change can still be compared after
    // its entry has been freed.
    return std::tuple(e.Name, e.Styles, e.firstChar, e.lastChar, e.allowedDeviation, e.Extrusion);
  };
  for (const Case& c : cases) {
    TGLSpaceText& text = Text(QStringLiteral("Hi"));
    Fetch(text);
    // A new text already counts as changed, so the flag is cleared to make the check below depend
    // on the change of this case alone.
    text.ClearStructureChanged();
    TFontEntry* before = text.FontEntry();
    const auto keyBefore = keyOf(*before);
    const GLuint firstBefore = before->FVirtualHandle->Handle();
    c.change(text);
    EXPECT_TRUE(text.Changes().Contains(ocStructure)) << c.what;
    // Both kinds of change mark the structure, but only the first kind also sets FontChanged,
    // which decides whether the next fetch looks for an entry.
    EXPECT_EQ(text.FontChanged(), c.newEntry) << c.what;
    gl.ClearLog();
    Fetch(text);
    EXPECT_EQ(gl.CountOf("glGenLists"), c.newEntry ? 1u : 0u) << c.what;
    ASSERT_NE(text.FontEntry(), nullptr) << c.what;
    if (c.newEntry) {
      // The freed entry's memory may hold the new one: it is told apart by its
      // key, and the old one is no longer in the manager.
      EXPECT_NE(keyOf(*text.FontEntry()), keyBefore) << c.what;
      EXPECT_EQ(FontManager()->Count(), 1) << c.what;
    } else {
      EXPECT_EQ(text.FontEntry(), before) << c.what;
    }
    // The old entry had only this text: its lists go with the new fetch.
    EXPECT_EQ(IsList(firstBefore), !c.newEntry) << c.what;
    // A text kept from one case would keep its entry too: "font style" would then find two entries
    // in the manager, its own and that of "font name".
    texts.clear();
  }
}

TEST_F(SpaceTexts, TheListPlacesEachLineAndCallsItsGlyphs) {
  TGLSpaceText& text = Text(QStringLiteral("Hg"));
  Fetch(text);
  const GLuint first = text.FontEntry()->FVirtualHandle->Handle();
  EXPECT_EQ(Build(text), (Calls{"glPushMatrix()", "glListBase(" + std::to_string(first) + ")",
                                "glPushAttrib(GL_POLYGON_BIT)", "glPushMatrix()", "glTranslatef(0, 0, 0)",
                                "glCallLists(2, GL_UNSIGNED_BYTE, (72, 103))", "glPopMatrix()", "glPopAttrib()",
                                "glPopMatrix()"}));

  // Three lines: line i lowered by i x (its max height + AspectRatio); the
  // aspect ratio stretches x and Oblique turns about z first.
  text.SetText(QStringLiteral("A\r\nby\r\nC"));
  text.SetAspectRatio(0.25f);
  text.SetOblique(15);
  const Calls calls = Build(text);
  // Scale and rotation come once, right after the outer push, so they act on all three lines.
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 3),
            (Calls{"glPushMatrix()", "glScalef(0.25, 1, 1)", "glRotatef(15, 0, 0, 1)"}));
  // The pitch uses the line's own height, not the sum of the lines above: "C" is lowered by twice
  // its own height plus 0.5, whatever the height of "by".
  EXPECT_EQ(gl.CallsOf("glTranslatef"),
            (Calls{"glTranslatef(0, 0, 0)",
                   "glTranslatef(0, " + F(-1.0f * (text.TextMaxHeight(QStringLiteral("by")) + 0.25f)) + ", 0)",
                   "glTranslatef(0, " + F(-2.0f * (text.TextMaxHeight(QStringLiteral("C")) + 0.25f)) + ", 0)"}));
  // The line breaks end up in no list call; only the character codes of the lines do.
  EXPECT_EQ(gl.CallsOf("glCallLists"),
            (Calls{"glCallLists(1, GL_UNSIGNED_BYTE, (65))", "glCallLists(2, GL_UNSIGNED_BYTE, (98, 121))",
                   "glCallLists(1, GL_UNSIGNED_BYTE, (67))"}));
  // One pair for the text and one for each of its three lines make four.
  EXPECT_EQ(gl.CountOf("glPushMatrix"), 4u);
  EXPECT_EQ(gl.CountOf("glPopMatrix"), 4u);
}

TEST_F(SpaceTexts, HeightAndAlignmentScaleAndShiftEachLine) {
  TGLSpaceText& text = Text(QStringLiteral("Hg"));
  Fetch(text);
  float width, under, height;
  text.TextMetrics(QString(), width, under, height);
  // The cases divide by the height, and they need a descender so that "bottom" really shifts the
  // line.
  ASSERT_GT(height, 0);
  ASSERT_LT(under, 0);
  struct Case {
    const char* what;
    float textHeight;
    TGLTextHorzAdjust horz;
    TGLTextVertAdjust vert;
    // The calls expected between the line's glPushMatrix and its pitch translation; empty where
    // the line stays where it is.
    Calls placing;
  };
  // Only x and y are scaled, so the text height leaves the depth of the extrusion alone.
  const std::string scale = "glScalef(" + F(0.5f / height) + ", " + F(0.5f / height) + ", 1)";
  // The scale comes before the shift, so shifts are given in unscaled units and -width / 2 needs
  // no factor. For "middle", a line from -0.2 to 0.7 has its centre at 0.25, and 0.1 - 0.35 =
  // -0.25 brings it to zero.
  const Case cases[] = {
      {"text height", 0.5f, haLeft, vaBaseLine, {scale}},
      {"centred", 0, haCenter, vaBaseLine, {"glTranslatef(" + F(-width / 2) + ", 0, 0)"}},
      {"right", 0, haRight, vaBaseLine, {"glTranslatef(" + F(-width) + ", 0, 0)"}},
      {"aligned acts as left", 0, haAligned, vaBaseLine, {}},
      {"fit in acts as left", 0, haFitIn, vaBaseLine, {}},
      {"top", 0, haLeft, vaTop, {"glTranslatef(0, " + F(-height) + ", 0)"}},
      {"middle", 0, haLeft, vaCenter, {"glTranslatef(0, " + F(-under / 2 - height / 2) + ", 0)"}},
      {"bottom", 0, haLeft, vaBottom, {"glTranslatef(0, " + F(-under) + ", 0)"}},
      {"height and centre", 0.5f, haCenter, vaBaseLine, {scale, "glTranslatef(" + F(-width / 2) + ", 0, 0)"}},
  };
  for (const Case& c : cases) {
    // One text serves all cases, so each case sets all three properties; otherwise a setting would
    // carry over from the case before.
    text.SetTextHeight(c.textHeight);
    text.Adjust()->SetHorz(c.horz);
    text.Adjust()->SetVert(c.vert);
    const Calls calls = Build(text);
    // Skips the attribute push and the line's glPushMatrix after it, to stand on the first placing
    // call.
    const auto line = std::find(calls.begin(), calls.end(), "glPushAttrib(GL_POLYGON_BIT)") + 2;
    const auto pitch = std::find(line, calls.end(), "glTranslatef(0, 0, 0)");
    EXPECT_EQ(Calls(line, pitch), c.placing) << c.what;
  }
}

TEST_F(SpaceTexts, PropertyRules) {
  TGLSpaceText& text = Text(QString());
  EXPECT_EQ(text.Font()->Name(), "Arial");
  EXPECT_EQ(text.Adjust()->Horz(), haLeft);
  EXPECT_EQ(text.Adjust()->Vert(), vaBaseLine);
  EXPECT_EQ(text.CharacterRange(), stcrDefault);
  // The range is stored only when it differs from the default.
  EXPECT_FALSE(text.StoreCharacterRange());
  text.SetCharacterRange(stcrWide);
  EXPECT_TRUE(text.StoreCharacterRange());

  text.SetExtrusion(0.3f);
  try {
    text.SetExtrusion(-1);
    ADD_FAILURE() << "a negative extrusion is refused";
  } catch (const EAssertionFailed& e) {
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message and leaves its remainder open.
    EXPECT_EQ(std::string(e.what()).rfind("Extrusion must be >=0", 0), 0u) << e.what();
  }
  // The value is checked before it is taken over, so the refused one leaves 0.3 in place.
  EXPECT_EQ(text.Extrusion(), 0.3f);
  // Unlike the extrusion, a negative deviation is not refused but raised to 0.
  text.SetAllowedDeviation(-0.5f);
  EXPECT_EQ(text.allowedDeviation(), 0);

  struct Case {
    QString assigned;
    QStringList lines;
    QString read;
  };
  // All three kinds of line break split the text, and a break at the end adds no empty line. A
  // single line is read back as it is, while several lines are joined with CR LF after each of
  // them, the last one included.
  const Case cases[] = {
      {"one", {"one"}, "one"},
      {"a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
      {"a\nb\rc\r\n", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    text.SetText(c.assigned);
    EXPECT_EQ(text.Lines(), c.lines) << c.assigned.toStdString();
    EXPECT_EQ(text.Text(), c.read) << c.assigned.toStdString();
  }
  text.SetText(QStringLiteral("same"));
  text.ClearStructureChanged();
  text.SetText(QStringLiteral("same"));
  EXPECT_FALSE(text.Changes().Contains(ocStructure)) << "an equal text changes nothing";
}

TEST_F(SpaceTexts, BoxAndBarycentreFollowTheAlignment) {
  TGLSpaceText& text = Text(QStringLiteral("Hg"));
  text.SetExtrusion(0.4f);
  Fetch(text);
  float width, under, height;
  text.TextMetrics(QString(), width, under, height);
  text.Position()->SetPoint(10, 20, 30);

  struct Case {
    TGLTextHorzAdjust horz;
    TGLTextVertAdjust vert;
    float x, y;
  };
  // Half the full height of the line. With under = -0.2 and height = 0.7 the line is 0.9 high and
  // this is 0.45.
  const float half = -under / 2 + height / 2;
  // Offsets of the centre from the position. On the base line the line runs from -0.2 to 0.7 in
  // that example, so its centre lies at 0.25; hung from its top it lies at -0.45, standing on its
  // bottom at 0.45.
  for (const Case& c : {Case{haLeft, vaBaseLine, width / 2, -(-under / 2 - height / 2)},
                        Case{haCenter, vaCenter, 0, 0}, Case{haRight, vaTop, -width / 2, -half},
                        Case{haLeft, vaBottom, width / 2, half}}) {
    text.Adjust()->SetHorz(c.horz);
    text.Adjust()->SetVert(c.vert);
    const TVector4f centre = text.BarycenterAbsolutePosition();
    EXPECT_FLOAT_EQ(centre.X, 10 + c.x);
    EXPECT_FLOAT_EQ(centre.Y, 20 + c.y);
    // The extrusion runs from the position towards -z, so its middle is half of 0.4 behind it.
    EXPECT_FLOAT_EQ(centre.Z, 30 - 0.2f);
  }
  text.Adjust()->SetHorz(haCentrically);
  try {
    text.BarycenterAbsolutePosition();
    ADD_FAILURE() << "no barycentre for that alignment";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Error: Unknown type!", 0), 0u) << e.what();
  }

  // The dimensions are half extents: an extrusion of 0.4 gives 0.2. They don't depend on the
  // alignment, which is still the one the barycentre refuses.
  TVector4f box = text.AxisAlignedDimensionsUnscaled();
  EXPECT_FLOAT_EQ(box.X, width / 2);
  EXPECT_FLOAT_EQ(box.Y, (-under + height) / 2);
  EXPECT_FLOAT_EQ(box.Z, 0.2f);
  text.SetTextHeight(2);
  box = text.AxisAlignedDimensionsUnscaled();
  EXPECT_FLOAT_EQ(box.X, width / 2 * (2 / height));
  EXPECT_FLOAT_EQ(box.Y, (2 / height) * (-under + height) / 2);
}

TEST_F(SpaceTexts, AssignCopiesTheTextsSettings) {
  TGLSpaceText& source = Text(QStringLiteral("a\r\nb"), stcrAlphaNum);
  source.SetExtrusion(0.25f);
  source.SetAllowedDeviation(0.01f);
  source.SetAspectRatio(1.5f);
  source.SetOblique(12);
  source.SetTextHeight(4);
  source.Adjust()->SetHorz(haRight);
  source.Adjust()->SetVert(vaTop);
  source.Font()->SetName(QStringLiteral("Courier New"));
  source.Font()->SetStyle({fsItalic});
  TGLSpaceText& copy = Text(QString());
  copy.Assign(&source);
  EXPECT_EQ(copy.Lines(), source.Lines());
  EXPECT_EQ(copy.CharacterRange(), stcrAlphaNum);
  EXPECT_EQ(copy.Extrusion(), 0.25f);
  EXPECT_EQ(copy.allowedDeviation(), 0.01f);
  EXPECT_EQ(copy.AspectRatio(), 1.5f);
  EXPECT_EQ(copy.Oblique(), 12);
  EXPECT_EQ(copy.TextHeight(), 4);
  EXPECT_EQ(copy.Adjust()->Horz(), haRight);
  EXPECT_EQ(copy.Adjust()->Vert(), vaTop);
  EXPECT_EQ(copy.Font()->Name(), "Courier New");
  EXPECT_EQ(copy.Font()->Style(), TFontStyles{fsItalic});
  // The copy has no entry for its new settings yet; the flag makes its next fetch look for one.
  EXPECT_TRUE(copy.FontChanged());
}

TEST_F(SpaceTexts, TheManagerMakesATextForgetItsEntry) {
  TGLSpaceText& text = Text(QStringLiteral("Hi"));
  Fetch(text);
  ASSERT_NE(text.FontEntry(), nullptr);
  // With the manager as sender, the text drops its pointer to the entry and marks its font as
  // changed, so the next fetch starts anew.
  text.NotifyChange(FontManager());
  EXPECT_EQ(text.FontEntry(), nullptr);
  EXPECT_TRUE(text.FontChanged());
  // Freeing the manager under a text leaves it nothing to release later.
  Fetch(text);
  // The text still holds an entry here. It must be told to forget it, or its destructor would
  // release an entry that no longer exists.
  FreeFontManager();
  EXPECT_EQ(text.FontEntry(), nullptr);
  Fetch(text);
  EXPECT_NE(text.FontEntry(), nullptr);
}

// Each context gets the glyph lists built in it; texts that share the entry
// call the lists of the context they are drawn in.
TEST_F(SpaceTexts, ASecondContextGetsItsOwnGlyphLists) {
  TGLSpaceText& a = Text(QStringLiteral("Hi"));
  TGLSpaceText& b = Text(QStringLiteral("Ho"));
  Fetch(a);
  Fetch(b);
  TFontEntry* entry = a.FontEntry();
  const GLuint inFirst = entry->FVirtualHandle->Handle();
  context->Deactivate();

  std::unique_ptr<TRecordingContext> second(
      static_cast<TRecordingContext*>(GLContextManager()->CreateContext(&TRecordingContext::StaticClass())));
  // Set before the context is created, so that the lists of the first context don't exist in the
  // second and the entry has to build its own there.
  second->SharesLists = false;
  second->CreateContext(nullptr);
  second->Activate();
  // The fixture's record refers to the state cache of the first context, so drawing in the second
  // needs a record with the second one's cache.
  TRenderContextInfo secondRci{};
  secondRci.GLStates = &second->GLStates();
  gl.ClearLog();
  a.DoRender(secondRci, false, false);
  b.DoRender(secondRci, false, false);
  // The fetch for the first text builds the lists of this context and the second text finds them,
  // so one block of names serves both.
  EXPECT_EQ(gl.CountOf("glGenLists"), 1u);
  ASSERT_EQ(a.FontEntry(), b.FontEntry());
  const GLuint inSecond = a.FontEntry()->FVirtualHandle->Handle();
  EXPECT_NE(inSecond, 0u);
  EXPECT_NE(inSecond, inFirst);
  gl.ClearLog();
  b.BuildList(secondRci);
  EXPECT_EQ(gl.CallsOf("glListBase"), Calls{"glListBase(" + std::to_string(inSecond) + ")"});
  second->Deactivate();

  context->Activate();
  // Back in the first context the same entry answers with that context's list. The call stands at
  // index 1, right after the outer glPushMatrix.
  EXPECT_EQ(Build(a).at(1), "glListBase(" + std::to_string(a.FontEntry()->FVirtualHandle->Handle()) + ")");
  EXPECT_TRUE(IsList(a.FontEntry()->FVirtualHandle->Handle()));
  // Only the first context is current here, yet the lists of the second must go as well; to ask
  // about those, the second has to be activated again.
  texts.clear();
  EXPECT_FALSE(IsList(inFirst));
  context->Deactivate();
  second->Activate();
  EXPECT_FALSE(IsList(inSecond)) << "the last text took the lists of both contexts";
  second->Deactivate();
  second->DestroyContext();
  // TearDown expects the fixture's context to be the current one.
  context->Activate();
}

TEST(SpaceTextUnit, StartUpRegistersTheClassByName) {
  // Called twice because a repeated start-up must leave the registration as it is.
  SpaceTextUnitStartup();
  SpaceTextUnitStartup();
  EXPECT_EQ(GetClass(QStringLiteral("TGLSpaceText")), &TGLSpaceText::StaticClass());
  // Registering the same string again returns the same message number, so the test can register it
  // once more to compare.
  EXPECT_EQ(FontManagerMessage(), RegisterWindowMessage(QStringLiteral("GLStage FontManagerMessage")));
}

}  // namespace space_text_test
