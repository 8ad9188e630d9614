// The font manager on a recording GL table: one list per code of the range
// with the glyphs' metrics, entries shared and counted, lists deleted with the
// last reference, clients told, and failures that leave nothing behind.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "platform/ui/messages.h"
#include "scene3d/font_manager.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace font_manager_test {

using engine_test_support::TRecordingContext;

// Counts the notifications, so a test can tell which client was told and how often. The clients
// are locals of a test body and TearDown frees the manager after they are gone, so a test drops
// their references before it ends.
struct TCountingClient : IFontManagerClient {
  void NotifyFontChanged() override { ++notified; }
  int notified = 0;
};

class FontManagerLists : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    ActivateRecordingContext();
    manager = std::make_unique<TFontManager>();
  }
  void TearDown() override {
    // The manager goes first, while the recording context still answers: freeing it deletes the
    // lists of entries still held.
    manager.reset();
    StopRecordingContext();
  }
  // Takes first before last, while GetFontBase takes last before first, so the two are swapped
  // here. Deviation stays 0; two calls with equal arguments ask for the same entry.
  TFontEntry* Arial(IFontManagerClient* client, float extrusion = 0.2f, int32_t first = 0, int32_t last = 255) {
    return manager->GetFontBase(QStringLiteral("Arial"), {}, client, last, first, 0, extrusion);
  }
  bool IsList(GLuint name) { return ThreadGLFunctions().IsList(name) != GL_FALSE; }

  std::unique_ptr<TFontManager> manager;
};

TEST_F(FontManagerLists, OneListPerCodeOfTheRangeWithItsGlyphsMetrics) {
  // Opened apart from the manager, so the expected metrics don't come from the entry under test.
  std::unique_ptr<TGlyphOutlineFace> face = TGlyphOutlineFace::Open(QStringLiteral("Arial"), {});
  struct Case {
    int32_t first, last;
    int32_t code;
    char32_t character;
  };
  // 8-bit ranges read 0x80 as the euro sign; the wide range reads codes as UTF-16.
  for (const Case& c : {Case{0, 255, 'H', U'H'}, Case{0, 255, 0x80, U'\u20AC'}, Case{48, 57, '1', U'1'},
                        Case{0, 1919, 0x416, U'\u0416'}, Case{0, 1919, 0x80, U'\u0080'}}) {
    gl.ClearLog();
    TFontEntry* entry = Arial(nullptr, 0.2f, c.first, c.last);
    // Both ends belong to the range: 48 to 57 gives 10 lists, 0 to 255 gives 256.
    const size_t n = static_cast<size_t>(c.last - c.first + 1);
    EXPECT_EQ(gl.CallsOf("glGenLists"), std::vector<std::string>{"glGenLists(" + std::to_string(n) + ")"});
    EXPECT_EQ(gl.CountOf("glNewList"), n);
    EXPECT_EQ(gl.CountOf("glEndList"), n);
    // The handle is the name of the first list and the others follow it without gaps, so a range
    // of 256 ends at first + 255.
    const GLuint first = entry->FVirtualHandle->Handle();
    EXPECT_EQ(gl.CallsOf("glNewList").front(), "glNewList(" + std::to_string(first) + ", GL_COMPILE)");
    EXPECT_TRUE(IsList(first + static_cast<GLuint>(n) - 1));
    ASSERT_EQ(entry->glyphMetrics.size(), n);
    const TGlyphMetricsFloat expected = face->Glyph(c.character, 0).Metrics;
    // Metrics are indexed from the start of the range: '1' is code 49, which in 48 to 57 is index
    // 1.
    const TGlyphMetricsFloat& got = entry->glyphMetrics[static_cast<size_t>(c.code - c.first)];
    EXPECT_EQ(got.gmfCellIncX, expected.gmfCellIncX) << c.code;
    EXPECT_EQ(got.gmfptGlyphOriginY, expected.gmfptGlyphOriginY) << c.code;
    EXPECT_EQ(got.gmfBlackBoxY, expected.gmfBlackBoxY) << c.code;
    // The one reference was taken without a client and goes the same way, which deletes the lists
    // before the next range is built.
    manager->Release(entry, nullptr);
    EXPECT_FALSE(IsList(first));
  }
  EXPECT_EQ(manager->Count(), 0);
}

TEST_F(FontManagerLists, EqualFontsShareOneEntryUntilTheLastReferenceGoes) {
  TCountingClient a, b;
  TFontEntry* entry = Arial(&a);
  // Drops the calls of the first build, so the count below belongs to the second request alone.
  gl.ClearLog();
  EXPECT_EQ(Arial(&b), entry);
  EXPECT_EQ(gl.CountOf("glGenLists"), 0u) << "the lists are shared, not built again";
  EXPECT_EQ(entry->RefCount, 2);
  EXPECT_EQ(entry->FClients, (std::vector<IFontManagerClient*>{&a, &b}));

  // Each row but the two that match differs from the entry in one part of its key.
  struct Lookup {
    const char* what;
    QString name;
    TFontStyles styles;
    int32_t last, first;
    float deviation, extrusion;
    bool found;
  };
  const Lookup lookups[] = {
      {"same", "Arial", {}, 255, 0, 0, 0.2f, true},
      {"name in other case", "ARIAL", {}, 255, 0, 0, 0.2f, true},
      {"other name", "Times New Roman", {}, 255, 0, 0, 0.2f, false},
      {"bold", "Arial", {fsBold}, 255, 0, 0, 0.2f, false},
      {"other extrusion", "Arial", {}, 255, 0, 0, 0.3f, false},
      {"other deviation", "Arial", {}, 255, 0, 0.01f, 0.2f, false},
      {"other range", "Arial", {}, 127, 32, 0, 0.2f, false},
  };
  // A lookup takes no reference: the count was 2 before these and one Release below brings it to
  // 1.
  for (const Lookup& l : lookups)
    EXPECT_EQ(manager->FindFont(l.name, l.styles, l.last, l.first, l.deviation, l.extrusion) == entry, l.found)
        << l.what;

  const GLuint first = entry->FVirtualHandle->Handle();
  gl.ClearLog();
  // Tells the client that lets go and no other; the lists stay because b still refers to them.
  manager->Release(entry, &a);
  EXPECT_EQ(a.notified, 1);
  EXPECT_EQ(b.notified, 0);
  EXPECT_EQ(gl.CountOf("glDeleteLists"), 0u);
  EXPECT_TRUE(IsList(first));
  EXPECT_EQ(entry->RefCount, 1);

  // The last reference deletes the whole range in one call.
  manager->Release(entry, &b);
  EXPECT_EQ(gl.CallsOf("glDeleteLists"), std::vector<std::string>{"glDeleteLists(" + std::to_string(first) + ", 256)"});
  EXPECT_FALSE(IsList(first));
  EXPECT_FALSE(IsList(first + 255));
  EXPECT_EQ(b.notified, 1);
  EXPECT_EQ(manager->Count(), 0);
  // Without an entry there is nothing to release, and the client is not told.
  manager->Release(nullptr, &a);
  EXPECT_EQ(a.notified, 1);
}

TEST_F(FontManagerLists, FreeingTheManagerDeletesTheListsAndTellsTheClients) {
  TCountingClient a, b;
  const GLuint first = Arial(&a)->FVirtualHandle->Handle();
  Arial(&b);
  // Another extrusion makes a second entry, so b is a client of two and is told once for each,
  // while a is told once.
  const GLuint other = Arial(&b, 0.5f)->FVirtualHandle->Handle();
  manager.reset();
  EXPECT_FALSE(IsList(first));
  EXPECT_FALSE(IsList(other));
  EXPECT_EQ(a.notified, 1);
  EXPECT_EQ(b.notified, 2);
}

TEST_F(FontManagerLists, FailuresLeaveTheManagerAsItWas) {
  TCountingClient client;
  TFontEntry* kept = Arial(&client);

  gl.FailGenLists = true;
  try {
    // The extrusion must differ from the kept entry's, or that entry would be shared and no list
    // asked for.
    Arial(&client, 0.7f);
    ADD_FAILURE() << "no lists, no entry";
  } catch (const EFontManagerError& e) {
    EXPECT_STREQ(e.what(), "FontManager: no more display lists available");
  }
  gl.FailGenLists = false;
  EXPECT_EQ(manager->Count(), 1);

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString junk = folder.filePath(QStringLiteral("junk.ttf"));
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(300, '\x7f'));
  file.close();
  // Whatever name is asked for, the face is opened on the junk file, so the failure doesn't depend
  // on the fonts installed.
  manager->FaceOpener = [junk](const QString&, TFontStyles) { return std::make_unique<TGlyphOutlineFace>(junk); };
  gl.ClearLog();
  try {
    manager->GetFontBase(QStringLiteral("Broken"), {}, &client, 255, 0, 0, 0.2f);
    ADD_FAILURE() << "an unreadable font makes no entry";
  } catch (const EFontManagerError& e) {
    EXPECT_STREQ(e.what(), "FontManager: font creation failed");
  }
  // The face fails before any list is reserved, so there are none to give back.
  EXPECT_EQ(gl.CountOf("glGenLists"), 0u);
  EXPECT_EQ(manager->Count(), 1);
  EXPECT_EQ(manager->Items(0), kept);
  // The same client asked in both failed requests, yet it gained no reference and heard nothing.
  EXPECT_EQ(kept->RefCount, 1);
  EXPECT_EQ(client.notified, 0);
  manager->Release(kept, &client);
}

TEST(FontManagerMessages, TheManagersMessageIsRegisteredByItsName) {
  const UINT number = FontManagerMessage();
  // Registered window messages lie from 0xC000 up, and registering the same string again gives the
  // same number.
  EXPECT_GE(number, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage(QStringLiteral("GLStage FontManagerMessage")), number);
}

}  // namespace font_manager_test
