// Bitmap fonts without a display: character ranges, the font's settings and
// users, string measures, and the GL calls a string becomes on the recording
// table (quads, texture coordinates, tile switches).

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/picture.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/bitmap_font.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/support/expect_assertion.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace bitmap_font_test {

using engine_test_support::TRecordingContext;
using Calls = std::vector<std::string>;

// A scene object that draws with a font without asking for its removal
// notice: counts the font's change notices and lets go of the font on the
// notice all the same.
class TFontUser : public TGLBaseSceneObject {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  // The font keeps a registration for this object, so it has to be withdrawn before the object
  // goes. After a removal notice the pointer is null and nothing is called, which lets a user
  // outlive its font.
  ~TFontUser() override {
    if (font) font->UnRegisterUser(this);
  }
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TBitmapFontTestUser", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TFontUser>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  // The second half of the condition matters for a user that has no font: a notice with a null
  // sender would otherwise equal the null pointer and be counted.
  void NotifyChange(TObject* Sender) override {
    if (Sender == font && font) ++fontChanges;
    TGLBaseSceneObject::NotifyChange(Sender);
  }
  // Counts a removal before looking at who is leaving, so a test can also detect notices it did
  // not expect. Unregistering comes before the pointer is cleared because the call goes through
  // that pointer.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation != opRemove) return;
    ++removals;
    if (AComponent == font) {
      font->UnRegisterUser(this);
      font = nullptr;
    }
  }
  // Takes up a font without releasing a former one, so a user should call this once, or unregister
  // first. Using the same font twice would trip the duplicate check in RegisterUser.
  void Use(TGLCustomBitmapFont* newFont) {
    font = newFont;
    font->RegisterUser(this);
  }
  TGLCustomBitmapFont* font = nullptr;
  int fontChanges = 0;
  int removals = 0;
};

// A font that counts the changes its ranges report.
class TCountingFont : public TGLBitmapFont {
public:
  using TGLBitmapFont::TGLBitmapFont;
  // Counts first and then passes the notice on, so the font still reacts as it would without the
  // counter.
  void NotifyChange(TObject* Sender) override {
    ++changes;
    TGLBitmapFont::NotifyChange(Sender);
  }
  int changes = 0;
};

// A picture of width x height black pixels.
std::unique_ptr<TPicture> BlackPicture(int width, int height) {
  // The bitmap is local to this function and is destroyed on return; only the picture is handed to
  // the caller.
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(width, height);
  auto picture = std::make_unique<TPicture>();
  picture->SetGraphic(&bitmap);
  return picture;
}

}  // namespace bitmap_font_test

namespace bft = bitmap_font_test;

TEST(BitmapFontRanges, CharactersAndGlyphsMapBothWaysThroughTheFirstRangeThatHoldsThem) {
  // Built without an owner, so the collection has nobody to notify and the mapping is tested by
  // itself.
  TBitmapFontRanges ranges(nullptr);
  // Both ends are included: codes 32 to 125 make 125 - 32 + 1 = 94 characters.
  ranges.Add(' ', '}');
  EXPECT_EQ(ranges.CharacterCount(), 94);
  struct Case {
    char16_t character;
    int32_t glyph;
  };
  // The glyph is the character's distance from the start of the range: 'A' is 65, so 65 - 32 = 33.
  // Codes 31 and 126 lie just outside either end and must give -1, which catches an error of one
  // at the bounds.
  for (const Case& c : {Case{u'A', 33}, Case{u' ', 0}, Case{u'}', 93}, Case{char16_t(200), -1}, Case{u'~', -1},
                        Case{char16_t(31), -1}}) {
    SCOPED_TRACE(static_cast<int>(c.character));
    EXPECT_EQ(ranges.CharacterToTileIndex(c.character), c.glyph);
  }
  EXPECT_EQ(ranges.TileIndexToChar(0), u' ');
  EXPECT_EQ(ranges.TileIndexToChar(33), u'A');
  // Glyphs run from 0 to 93, so 94 is the first index past the end. The null character stands for
  // "no such glyph" in this direction, as -1 does in the other.
  EXPECT_EQ(ranges.TileIndexToChar(94), char16_t(0));
  EXPECT_EQ(ranges.TileIndexToChar(-1), char16_t(0));

  // A second range over glyphs of its own; an overlapping third never wins.
  TBitmapFontRange* accented = ranges.Add(char16_t(0xC0), char16_t(0xC5));
  // Six characters from glyph 94 on take 94 to 99, directly after the first range. 0xC2 is the
  // third of them, hence glyph 94 + 2 = 96.
  accented->SetStartGlyphIdx(94);
  ranges.Add(u'A', u'C')->SetStartGlyphIdx(500);
  // The count adds up the ranges without removing overlaps: 'A' to 'C' are counted in the first
  // range and again in the third, which gives 103.
  EXPECT_EQ(ranges.CharacterCount(), 94 + 6 + 3);
  EXPECT_EQ(ranges.CharacterToTileIndex(char16_t(0xC2)), 96);
  EXPECT_EQ(ranges.TileIndexToChar(99), char16_t(0xC5));
  // The first range also holds 'B' and comes first, so the answer is 66 - 32 = 34 and not 501. The
  // way back from 501 still finds 'B', because glyphs 500 to 502 belong to the third range alone.
  EXPECT_EQ(ranges.CharacterToTileIndex(u'B'), 34);
  EXPECT_EQ(ranges.TileIndexToChar(501), u'B');
  EXPECT_EQ(ranges.FindItemID(accented->ID()), accented);
  EXPECT_EQ(ranges.Items(1), accented);
}

TEST(BitmapFontRanges, EndsMoveEachOtherAndKeepCountAndStopGlyphInStep) {
  TBitmapFontRanges ranges(nullptr);
  TBitmapFontRange* range = ranges.Add(' ', '}');
  // Just the first character of the string counts, so the '!' is dropped. The range is now 'z'
  // (122) to '}' (125), four characters, and the collection's total has to follow.
  range->SetStartASCII(QStringLiteral("z!"));
  EXPECT_EQ(range->StartASCII(), "z");
  EXPECT_EQ(range->StopASCII(), "}");
  EXPECT_EQ(range->CharCount(), 4);
  EXPECT_EQ(ranges.CharacterCount(), 4);

  // A negative first glyph is stored as 0.
  range->SetStartGlyphIdx(-7);
  EXPECT_EQ(range->StartGlyphIdx(), 0);
  range->SetStartGlyphIdx(10);
  // The stop glyph is derived from the start glyph and the count: 10 + 4 - 1 = 13.
  EXPECT_EQ(range->StopGlyphIdx(), 13);
  EXPECT_EQ(range->DisplayName(), "ASCII [#122, #125] -> Glyphs [10, 13]");

  range->SetStopASCII(QString());  // nothing
  // An empty string holds no character to take, so the end stays where it was.
  EXPECT_EQ(range->StopASCII(), "}");
  range->SetStopASCII(QStringLiteral("a"));  // below the start: the start follows
  EXPECT_EQ(range->StartASCII(), "a");
  EXPECT_EQ(range->CharCount(), 1);
  // With a single character left, start and stop glyph coincide. The first glyph, 10, is not moved
  // along with the characters.
  EXPECT_EQ(range->StopGlyphIdx(), 10);
  range->SetStartASCII(QStringLiteral("d"));  // above the stop: the stop follows
  EXPECT_EQ(range->StopASCII(), "d");

  TBitmapFontRanges copy(nullptr);
  // The copy must carry the character ends as well as the glyph start that was set separately; the
  // display name shows both in one comparison. 'd' is code 100.
  copy.Assign(&ranges);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.Items(0)->DisplayName(), "ASCII [#100, #100] -> Glyphs [10, 10]");
  EXPECT_EQ(copy.CharacterCount(), 1);
}

TEST(BitmapFontRanges, ChangesReachAFontOwnerAndASceneObjectOwner) {
  bft::TCountingFont font(nullptr);
  // The counter is read here instead of being taken as zero, since building the font may already
  // have reported changes. For the same reason the check after Add asks for more notices and not
  // for an exact number.
  const int before = font.changes;
  font.Ranges()->Add('0', '9');
  EXPECT_GT(font.changes, before);
  const int afterAdd = font.changes;
  font.Ranges()->Items(0)->SetStopASCII(QStringLiteral("9"));  // unchanged: no notice
  EXPECT_EQ(font.changes, afterAdd);

  TComponent form(nullptr);
  TGLBaseSceneObject node(&form);
  TBitmapFontRanges ranges(&node);
  // Clears the flag first, so that finding ocStructure afterwards can be put down to the Add and
  // not to the node's construction.
  node.ClearStructureChanged();
  ranges.Add('a', 'z');
  EXPECT_TRUE(node.Changes().Contains(ocStructure));
}

TEST(BitmapFont, SettersKeepTheirBoundsAndTellEveryUser) {
  // Locals are destroyed in reverse order: the users go first and unregister from a font that
  // still exists, then the font, then the form that owns them.
  TComponent form(nullptr);
  TGLBitmapFont font(&form);
  EXPECT_EQ(font.CharWidth(), 16);
  EXPECT_EQ(font.CharHeight(), 16);
  EXPECT_EQ(font.HSpace(), 1);
  EXPECT_EQ(font.VSpace(), 1);
  EXPECT_EQ(font.MagFilter(), maLinear);
  EXPECT_EQ(font.MinFilter(), miLinear);
  EXPECT_EQ(font.GlyphsAlpha(), tiaDefault);
  // With each setting at its default there is nothing to store. The longer list near the end of
  // this test is the counterpart.
  EXPECT_TRUE(font.StoredProperties().isEmpty());

  bft::TFontUser first(&form), second(&form);
  first.Use(&font);
  second.Use(&font);

  // One row of the table: a setter, the matching getter, the value passed in and the value
  // expected back. The lambdas capture nothing, so they convert to plain function pointers.
  struct Case {
    const char* name;
    void (*set)(TGLBitmapFont&, int32_t);
    int32_t (*get)(const TGLBitmapFont&);
    int32_t value;
    int32_t stored;
  };
  // The rows run in order on one font and build on each other. The second passes -4 while 1 is
  // already stored and still expects a notice, so the comparison with the old value uses the
  // argument before it is limited. Sizes stop at 1 and intervals at 0, while spacing may be
  // negative.
  const Case cases[] = {
      {"CharWidth 0", [](TGLBitmapFont& f, int32_t v) { f.SetCharWidth(v); },
       [](const TGLBitmapFont& f) { return f.CharWidth(); }, 0, 1},
      {"CharWidth 1", [](TGLBitmapFont& f, int32_t v) { f.SetCharWidth(v); },
       [](const TGLBitmapFont& f) { return f.CharWidth(); }, -4, 1},
      {"CharWidth 2", [](TGLBitmapFont& f, int32_t v) { f.SetCharWidth(v); },
       [](const TGLBitmapFont& f) { return f.CharWidth(); }, 2, 2},
      {"CharHeight -1", [](TGLBitmapFont& f, int32_t v) { f.SetCharHeight(v); },
       [](const TGLBitmapFont& f) { return f.CharHeight(); }, -1, 1},
      {"GlyphsIntervalX -3", [](TGLBitmapFont& f, int32_t v) { f.SetGlyphsIntervalX(v); },
       [](const TGLBitmapFont& f) { return f.GlyphsIntervalX(); }, -3, 0},
      {"GlyphsIntervalY 4", [](TGLBitmapFont& f, int32_t v) { f.SetGlyphsIntervalY(v); },
       [](const TGLBitmapFont& f) { return f.GlyphsIntervalY(); }, 4, 4},
      {"HSpace -2", [](TGLBitmapFont& f, int32_t v) { f.SetHSpace(v); },
       [](const TGLBitmapFont& f) { return f.HSpace(); }, -2, -2},
      {"VSpace 3", [](TGLBitmapFont& f, int32_t v) { f.SetVSpace(v); },
       [](const TGLBitmapFont& f) { return f.VSpace(); }, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts are compared with those just before the call, so a row neither depends on the rows
    // before it nor hides a doubled notice.
    const int firstBefore = first.fontChanges, secondBefore = second.fontChanges;
    c.set(font, c.value);
    EXPECT_EQ(c.get(font), c.stored);
    EXPECT_EQ(first.fontChanges, firstBefore + 1);
    EXPECT_EQ(second.fontChanges, secondBefore + 1);
  }

  // Unchanged values tell nobody; a filter change marks the textures.
  const int quiet = first.fontChanges;
  font.SetHSpace(-2);
  font.SetVSpace(3);
  font.SetMagFilter(maLinear);
  EXPECT_EQ(first.fontChanges, quiet);
  font.SetMagFilter(maNearest);
  font.SetMinFilter(miLinearMipmapLinear);
  EXPECT_EQ(first.fontChanges, quiet + 2);
  // New filters have to reach textures that may already exist, which is why they are marked for
  // renewal and not just stored.
  EXPECT_TRUE(font.TextureModified());
  // GlyphsIntervalX is missing although it was set: -3 was limited to 0, which is its default. The
  // order of the names is part of the comparison.
  EXPECT_EQ(font.StoredProperties(),
            (QStringList{"GlyphsIntervalY", "CharWidth", "CharHeight", "HSpace", "VSpace", "MagFilter", "MinFilter"}));

  // Registering a user twice has to fail and leave the list at two entries. A duplicate would get
  // each notice twice and survive a single unregistering.
  test_support::ExpectAssertion([&] { font.RegisterUser(&first); }, "Assertion failure");
  EXPECT_EQ(font.Users().size(), 2u);
}

TEST(BitmapFont, APictureChoosesTheTextureSizeOnceAndTellsTheUsers) {
  TComponent form(nullptr);
  TGLBitmapFont font(&form);
  bft::TFontUser user(&form);
  user.Use(&font);
  // The temporary picture is destroyed at the end of this statement, so the font cannot go on
  // using the pointer it was given. The texture sides are the next powers of two: 100 becomes 128
  // and 20 becomes 32.
  font.SetGlyphs(bft::BlackPicture(100, 20).get());
  EXPECT_EQ(user.fontChanges, 1);
  EXPECT_EQ(font.TextureWidth(), 128);
  EXPECT_EQ(font.TextureHeight(), 32);
  EXPECT_TRUE(font.StoredProperties().contains("Glyphs"));
  // Chosen sizes stay when the picture changes.
  font.SetGlyphs(bft::BlackPicture(300, 300).get());
  // Chosen afresh, 300 would have needed 512. Keeping 128 x 32 means that a larger picture is cut
  // into several tiles.
  EXPECT_EQ(font.TextureWidth(), 128);
  EXPECT_EQ(font.TextureHeight(), 32);
  EXPECT_EQ(user.fontChanges, 2);
}

TEST(BitmapFont, DestroyingAFontSendsEveryRemainingUserItsRemovalNotice) {
  TComponent form(nullptr);
  bft::TFontUser first(&form), second(&form), gone(&form);
  {
    // The inner scope ends the font while its users live on, which is the reverse of the usual
    // order in these tests.
    TGLBitmapFont font(&form);
    first.Use(&font);
    second.Use(&font);
    gone.Use(&font);
    font.UnRegisterUser(&gone);
    // Cleared by hand because no notice will come to do it; the destructor would otherwise call
    // into a font that no longer exists.
    gone.font = nullptr;
  }
  EXPECT_EQ(first.font, nullptr);
  EXPECT_EQ(second.font, nullptr);
  // Exactly one notice each, even though the users unregister while the font is working through
  // them. The user that left earlier gets none, although it shares the font's owner.
  EXPECT_EQ(first.removals, 1);
  EXPECT_EQ(second.removals, 1);
  EXPECT_EQ(gone.removals, 0);
}

TEST(BitmapFont, StringWidthsAlignmentAndLayout) {
  TGLBitmapFont font(nullptr);
  font.Ranges()->Add(' ', '}');
  font.SetGlyphs(bft::BlackPicture(160, 160).get());
  font.SetCharWidth(9);
  font.SetHSpace(0);
  // Three glyphs of 9 with no spacing: 27.
  EXPECT_EQ(font.CalcStringWidth(QStringLiteral("ABC")), 27);
  EXPECT_EQ(font.TextWidth(QString()), 0);
  // Characters without a glyph add only their spacing.
  font.SetHSpace(2);
  // Three characters bring 2 each, the spacing after the last is taken off again, and the two
  // characters with glyphs add 9 each: 6 - 2 + 18 = 22.
  EXPECT_EQ(font.CalcStringWidth(QString("A") + QChar(200) + "B"), 3 * 2 - 2 + 18);
  EXPECT_EQ(font.GetCharWidth(char16_t(200)), 0);
  EXPECT_EQ(font.CharacterCount(), 94);
}

// ---- Drawing on the recording table ------------------------------------------------------

namespace bitmap_font_test {

// The recorder writes GL_QUADS by its name.
const std::string kBeginQuads = "glBegin(GL_QUADS)";

// Builds the text the recorder logs for a bind, so that expected and recorded calls can be
// compared as strings.
std::string Bind(int name) { return "glBindTexture(GL_TEXTURE_2D, " + std::to_string(name) + ")"; }
const std::string kModulate = "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, " + std::to_string(GL_MODULATE) + ")";

// The calls of one quad.
Calls Quad(const char* s0, const char* t0, const char* s1, const char* t1, const char* x0, const char* x1,
           const char* top, const char* bottom) {
  // The corners go top left, bottom left, bottom right, top right. A texture coordinate comes
  // before its vertex because glVertex takes whatever coordinate is current. Tests that need just
  // the top-left corner read every fourth vertex.
  auto tex = [](const char* s, const char* t) { return std::string("glTexCoord2f(") + s + ", " + t + ")"; };
  auto vertex = [](const char* x, const char* y) { return std::string("glVertex2f(") + x + ", " + y + ")"; };
  return {tex(s0, t0), vertex(x0, top), tex(s0, t1), vertex(x0, bottom),
          tex(s1, t1), vertex(x1, bottom), tex(s1, t0), vertex(x1, top)};
}

// Fixture for drawing tests: it owns the font and keeps it within the lifetime of the recording
// context, so that its textures are made and released on the recorded table.
class RecordedFont : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    // The limits are in place before the context is activated, so whatever is read from then on
    // finds them.
    gl.SetInteger(GL_MAX_TEXTURE_SIZE, {4096});
    gl.SetInteger(GL_MAX_TEXTURE_UNITS, {4});
    ActivateRecordingContext();
  }
  void TearDown() override {
    // The font goes before the context does, because giving up its textures takes GL calls.
    font.reset();
    StopRecordingContext();
  }
  // Glyphs 'A' .. 'H' in cells of 6 x 8 pixels, 2 pixels apart across, four
  // to a row of a 32 x 16 picture cut into two 16 x 16 tiles.
  void TwoTileFont() {
    font = std::make_unique<TGLBitmapFont>(nullptr);
    font->Ranges()->Add('A', 'H');
    font->SetGlyphs(BlackPicture(16, 16).get());  // chooses 16 x 16 textures
    // Had this picture come first, it would have chosen a 32 x 16 texture and fitted into one
    // tile, leaving no tile switch to test.
    font->SetGlyphs(BlackPicture(32, 16).get());
    font->SetCharWidth(6);
    font->SetCharHeight(8);
    font->SetGlyphsIntervalX(2);
  }
  // The calls from the first glBegin to the last glEnd.
  Calls Quads() const {
    const Calls& log = gl.Log();
    auto first = std::find(log.begin(), log.end(), kBeginQuads);
    // Searches from the back for the last glEnd. The base() of a reverse iterator points one past
    // the element found, so the returned range includes that glEnd.
    auto last = std::find(log.rbegin(), log.rend(), "glEnd()");
    // If either end is missing the result is empty, and a comparison fails with a readable
    // difference.
    if (first == log.end() || last == log.rend()) return {};
    return Calls(first, last.base());
  }
  std::unique_ptr<TGLBitmapFont> font;
};

TEST_F(RecordedFont, EachTileChangeEndsTheQuadsAndBindsTheTileBeforeTheNextGlyph) {
  TwoTileFont();
  // Drops what the set-up logged. The textures are made on the first draw, so their two uploads
  // still fall into this log.
  gl.ClearLog();
  font->RenderString(rci, QStringLiteral("BCF"), false, nullptr, TVector4f{{{1, 1, 1, 1}}}, tlTop, taLeftJustify);
  EXPECT_EQ(gl.CountOf("glTexImage2D"), 2u);
  EXPECT_EQ(font->TextureCount(), 2);
  EXPECT_EQ(font->TextCols(), 2);
  EXPECT_EQ(font->TextRows(), 1);

  // The two tiles were generated in order; the names are the recorder's.
  const Calls binds = gl.CallsOf("glBindTexture");
  ASSERT_GE(binds.size(), 2u);
  // Takes the number after the last space; stoi stops at the closing bracket. The first two binds
  // come from the uploads, before drawing starts.
  const int tile0 = std::stoi(binds[0].substr(binds[0].rfind(' ') + 1));
  const int tile1 = std::stoi(binds[1].substr(binds[1].rfind(' ') + 1));
  ASSERT_NE(tile0, tile1);

  // B: cell (8, 0) in tile 0; C: (16, 0), tile 1 at its left edge; F: (8, 8)
  // in tile 0, half-way down. Cells are 6 wide, HSpace 1; y goes down from 0.
  Calls expected{kBeginQuads, "glEnd()", Bind(tile0), kModulate, kBeginQuads};
  // For B, s runs from 8 / 16 = 0.5 to (8 + 6) / 16 = 0.875. The t axis points up, so the upper
  // half of the tile is 1 down to 0.5.
  for (const std::string& call : Quad("0.5", "1", "0.875", "0.5", "0", "6", "0", "-8")) expected.push_back(call);
  for (const std::string& call : {std::string("glEnd()"), Bind(tile1), kModulate, kBeginQuads})
    expected.push_back(call);
  // C starts at 6 + 1 = 7 on the line, while its s starts again at 0 because it is measured within
  // its own tile.
  for (const std::string& call : Quad("0", "1", "0.375", "0.5", "7", "13", "0", "-8")) expected.push_back(call);
  for (const std::string& call : {std::string("glEnd()"), Bind(tile0), kModulate, kBeginQuads})
    expected.push_back(call);
  // F lies in the second row of cells, so t runs from 1 - 8 / 16 = 0.5 down to 0.
  for (const std::string& call : Quad("0.5", "0.5", "0.875", "0", "14", "20", "0", "-8"))
    expected.push_back(call);
  expected.push_back("glEnd()");
  EXPECT_EQ(Quads(), expected);

  // A second string reuses the textures.
  gl.ClearLog();
  font->RenderString(rci, QStringLiteral("B"), false, nullptr, TVector4f{{{1, 1, 1, 1}}}, tlTop, taLeftJustify);
  EXPECT_EQ(gl.CountOf("glTexImage2D"), 0u);
  EXPECT_EQ(gl.CountOf("glTexCoord2f"), 4u);
}

TEST_F(RecordedFont, LinesAlignAndStackByTheirOwnWidths) {
  TwoTileFont();
  font->SetHSpace(0);
  font->SetVSpace(1);
  struct Case {
    const char* name;
    QString text;
    TGLTextLayout layout;
    TAlignment alignment;
    bool reverseY;
    std::vector<std::string> firstVertices;  // the top-left corner of each quad
  };
  // "ABC" is 18 wide; centred it starts at -9; two lines of 8 + 1.
  const Case cases[] = {
      {"centre", "ABC", tlTop, taCenter, false, {"glVertex2f(-9, 0)", "glVertex2f(-3, 0)", "glVertex2f(3, 0)"}},
      {"right", "AB", tlTop, taRightJustify, false, {"glVertex2f(-12, 0)", "glVertex2f(-6, 0)"}},
      {"two lines bottom", QString("A") + QChar(13) + "BC", tlBottom, taCenter, false,
       {"glVertex2f(-3, 17)", "glVertex2f(-6, 8)", "glVertex2f(0, 8)"}},
      {"three lines centre", QString("A\rB\rC"), tlCenter, taLeftJustify, false,
       {"glVertex2f(0, 13)", "glVertex2f(0, 4)", "glVertex2f(0, -5)"}},
      {"control codes skipped", QString("A") + QChar(9) + QChar(27) + "B", tlTop, taLeftJustify, false,
       {"glVertex2f(0, 0)", "glVertex2f(6, 0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One font serves all the cases, so the log is emptied to keep the vertices of the case before
    // out of this one.
    gl.ClearLog();
    font->RenderString(rci, c.text, c.reverseY, nullptr, TVector4f{{{1, 1, 1, 1}}}, c.layout, c.alignment);
    const Calls vertices = gl.CallsOf("glVertex2f");
    Calls corners;
    for (size_t i = 0; i < vertices.size(); i += 4) corners.push_back(vertices[i]);
    EXPECT_EQ(corners, c.firstVertices);
  }
  // "AB" is 13 wide with HSpace 1: centred at Round(-6.5), half to even.
  font->SetHSpace(1);
  gl.ClearLog();
  font->RenderString(rci, QStringLiteral("AB"), false, nullptr, TVector4f{{{1, 1, 1, 1}}}, tlTop, taCenter);
  // Rounding halves away from zero would give -7 here.
  EXPECT_EQ(gl.CallsOf("glVertex2f").front(), "glVertex2f(-6, 0)");
}

TEST_F(RecordedFont, CarriageReturnLineFeedStartsTheNextLineOneLineLower) {
  TwoTileFont();
  // Points the lower-case letters at glyphs the picture already has, so two ranges share the same
  // cells.
  font->Ranges()->Add('a', 'd')->SetStartGlyphIdx(0);  // a..d draw glyphs A..D
  font->SetHSpace(0);
  font->SetVSpace(1);
  gl.ClearLog();
  font->RenderString(rci, QString("ab") + QChar(13) + QChar(10) + "cd", false, nullptr, TVector4f{{{1, 1, 1, 1}}},
                     tlTop, taLeftJustify);
  const Calls vertices = gl.CallsOf("glVertex2f");
  Calls corners;
  for (size_t i = 0; i < vertices.size(); i += 4) corners.push_back(vertices[i]);
  // The pair counts as one line break. If the line feed began another line, "cd" would stand at
  // -18 and not at -9.
  EXPECT_EQ(corners, (Calls{"glVertex2f(0, 0)", "glVertex2f(6, 0)", "glVertex2f(0, -9)", "glVertex2f(6, -9)"}));
}

TEST_F(RecordedFont, PositionColourAndReversedYOfTextOut) {
  TwoTileFont();
  // Lighting starts switched on, so the glDisable(GL_LIGHTING) looked for below is a real change
  // of state. The log is cleared afterwards to leave this call out.
  rci.GLStates->Enable(stLighting);
  gl.ClearLog();
  font->TextOut(rci, 10, 20, QStringLiteral("A"), clRed);
  EXPECT_EQ(gl.CallsOf("glColor4fv"), (Calls{"glColor4fv((1, 0, 0, 1))"}));
  // With y reversed the quad grows from 20 to 28, where RenderString above went from 0 to -8. The
  // given point is the top-left corner.
  EXPECT_EQ(gl.CallsOf("glVertex2f"),
            (Calls{"glVertex2f(10, 20)", "glVertex2f(10, 28)", "glVertex2f(16, 28)", "glVertex2f(16, 20)"}));
  // Texturing, blending and lighting as a string needs them, the texture
  // unbound and texturing off afterwards.
  const Calls& log = gl.Log();
  // These calls are looked for in whatever order they come; just the last two calls of the log
  // have a fixed place.
  for (const char* call : {"glEnable(GL_TEXTURE_2D)", "glDisable(GL_LIGHTING)", "glEnable(GL_BLEND)",
                           "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"})
    EXPECT_NE(std::find(log.begin(), log.end(), call), log.end()) << call;
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "glBindTexture(GL_TEXTURE_2D, 0)");
  EXPECT_EQ(log.back(), "glDisable(GL_TEXTURE_2D)");
}

TEST_F(RecordedFont, GlyphsWithoutACellInThePictureAreSkipped) {
  // Glyphs 'A' .. 'Z' but a picture of eight cells: 'Z' would lie in tile 6
  // of 2; a picture narrower than one cell holds no glyph at all.
  TwoTileFont();
  font->Ranges()->Items(0)->SetStopASCII(QStringLiteral("Z"));
  gl.ClearLog();
  font->RenderString(rci, QStringLiteral("ZAZ"), false, nullptr, TVector4f{{{1, 1, 1, 1}}}, tlTop, taLeftJustify);
  // Four coordinates make one quad, so both 'Z' were dropped. The 'A' still starts at 0: a glyph
  // without a cell takes neither its width nor its spacing.
  EXPECT_EQ(gl.CountOf("glTexCoord2f"), 4u);
  EXPECT_EQ(gl.CallsOf("glVertex2f").front(), "glVertex2f(0, 0)");

  // The picture is 4 wide and the cell 6, so there are no whole cells. The equal counts below make
  // sure that giving up on the glyphs does not leave a glBegin open.
  font->SetGlyphs(BlackPicture(4, 16).get());
  gl.ClearLog();
  font->RenderString(rci, QStringLiteral("AB"), false, nullptr, TVector4f{{{1, 1, 1, 1}}}, tlTop, taLeftJustify);
  EXPECT_EQ(gl.CountOf("glTexCoord2f"), 0u);
  EXPECT_EQ(gl.CountOf("glBegin"), gl.CountOf("glEnd"));
}

TEST_F(RecordedFont, TexturesComeFromTheGLLimitAndCarryTheFontsFilters) {
  // Replaces the fixture's 4096 with a limit smaller than the picture. The size chosen by the
  // picture is not reduced to it.
  gl.SetInteger(GL_MAX_TEXTURE_SIZE, {32});
  font = std::make_unique<TGLBitmapFont>(nullptr);
  font->Ranges()->Add('A', 'Z');
  font->SetMinFilter(miNearest);
  font->SetMagFilter(maNearest);
  font->SetGlyphs(BlackPicture(96, 40).get());
  gl.ClearLog();
  font->RenderString(rci, QStringLiteral("A"), false, nullptr, TVector4f{{{1, 1, 1, 1}}}, tlTop, taLeftJustify);
  // The picture chose 128 x 64 itself: one tile.
  EXPECT_EQ(font->TextureCount(), 1);
  // Compares the complete list, so an additional parameter call or a different order fails too.
  // Both filters were set away from their linear defaults to show that they come from the font.
  EXPECT_EQ(gl.CallsOf("glTexParameteri"),
            (Calls{"glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, " + std::to_string(GL_REPEAT) + ")",
                   "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, " + std::to_string(GL_REPEAT) + ")",
                   "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, " + std::to_string(GL_NEAREST) + ")",
                   "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, " + std::to_string(GL_NEAREST) + ")"}));
  EXPECT_EQ(gl.CountOf("glHint"), 1u);

  // A font whose size was never chosen takes the GL limit, at least 64.
  auto unsized = std::make_unique<TGLBitmapFont>(nullptr);
  unsized->Ranges()->Add('A', 'Z');
  unsized->RenderString(rci, QStringLiteral("A"), false, nullptr, TVector4f{{{1, 1, 1, 1}}}, tlTop, taLeftJustify);
  // The limit of 32 is raised to the minimum of 64. Without a picture there is nothing to cut into
  // tiles, so drawing leaves the texture count at 0.
  EXPECT_EQ(unsized->TextureWidth(), 64);
  EXPECT_EQ(unsized->TextureHeight(), 64);
  EXPECT_EQ(unsized->TextureCount(), 0);
}

}  // namespace bitmap_font_test
