// GUI layouts: the stream and file round trip byte by byte, every way a stream
// can be broken (the layout stays as it was), copying components and
// elements, looking components up, telling the registered controls of
// changes, and the regions and quads RenderToArea emits (on the recording GL
// table).

#include "engine3d/engine_units.h"
#include "engine3d/material.h"
#include "engine3d/material_library.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "engine3d/virtual_filers.h"
#include "platform/rtl/streams.h"
#include "scene3d/gui/gui_controls_base.h"
#include "scene3d/gui/gui_layout.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace gui_layout_test {

// Turns a vector into an array so that one EXPECT_EQ compares all four components and prints them
// when they differ.
std::array<float, 4> Components(const TVector4f& v) { return {v.X, v.Y, v.Z, v.W}; }

// Values arrive as int and are narrowed to char, so 0xFF can be written directly for a byte that
// reads back as -1 in a signed one-byte integer.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// Works on the bytes in memory only, so two layouts can be compared by content without touching
// the disk or the layout's file name.
QByteArray StreamOf(TGLGuiLayout& layout) {
  TMemoryStream stream;
  layout.SaveToStream(stream);
  return stream.Bytes();
}

// Loads bytes into the layout; what the load threw, empty when nothing.
std::string LoadBytes(TGLGuiLayout& layout, const QByteArray& bytes) {
  TMemoryStream stream(bytes);
  try {
    layout.LoadFromStream(stream);
  } catch (const std::exception& error) {
    // The appended space keeps the result non-empty even when the exception carries an empty
    // message, so "" from this function means success and nothing else.
    return error.what() + std::string(" ");
  }
  return {};
}

// Elements land at the end of the component's list, and the tests index them in that order. All
// three points are passed as full vectors, so a third scale component, which the border alignment
// uses, gets through as well.
TGLGuiElement* AddElement(TGLGuiComponent* component, const QString& name, TVector4f topLeft, TVector4f bottomRight,
                          TVector4f scale, TGUIAlignments align) {
  TGLGuiElement* e = component->Elements()->Add();
  e->SetName(name);
  e->TopLeft()->SetPoint2D(topLeft);
  e->BottomRight()->SetPoint2D(bottomRight);
  e->Scale()->SetPoint2D(scale);
  e->SetAlign(align);
  return e;
}

// A layout with a component "Button" of one border element with every value
// distinct (the scale's third component included).
void FillButton(TGLGuiLayout& layout) {
  // Adds to whatever the layout already holds, so a second call gives a second "Button". The
  // fractions used (1.5, 17.25, 0.5) are exact in binary, which lets the round trip be compared
  // with plain equality.
  TGLGuiComponent* button = layout.GuiComponents()->Add();
  button->SetName(QStringLiteral("Button"));
  AddElement(button, QStringLiteral("frame"), TVector4f{{{1.5f, 2, 0, 0}}}, TVector4f{{{33, 17.25f, 0, 0}}},
             TVector4f{{{3, 4, 0.5f, 0}}}, GLAlBorder);
}

// Names of the components and, per component, its element names.
std::vector<std::string> Outline(const TGLGuiLayout& layout) {
  // A component without elements gives "Kept:", an unnamed one gives a line starting with ":", and
  // list order is kept, so one comparison covers names, counts and order together.
  std::vector<std::string> out;
  for (int c = 0; c < layout.GuiComponents()->Count(); ++c) {
    TGLGuiComponent* component = layout.GuiComponents()->Items(c);
    std::string line = component->Name().toStdString() + ":";
    for (int e = 0; e < component->Elements()->Count(); ++e)
      line += " " + component->Elements()->Items(e)->Name().toStdString();
    out.push_back(line);
  }
  return out;
}

// A control that counts the layout's change notices and their order.
class TCountingControl : public TGLBaseControl {
public:
  // The journal is borrowed, not owned: it has to outlive the control. A null journal is allowed
  // and simply records nothing.
  TCountingControl(TComponent* owner, std::vector<std::string>* heard, std::string label)
      : TGLBaseControl(owner), FHeard(heard), FLabel(std::move(label)) {}
  void NotifyChange(TObject* Sender) override {
    // Only notices sent by the layout this control is bound to are recorded; changes from other
    // senders go straight to the base. The base call must stay, because the tests also check the
    // rebinding that a notice brings about.
    if (Sender == GuiLayout() && FHeard) FHeard->push_back(FLabel);
    TGLBaseControl::NotifyChange(Sender);
  }

private:
  std::vector<std::string>* FHeard;
  std::string FLabel;
};

TEST(GuiLayout, AnEmptyLayoutStreamsAsVersionAndCountAndAButtonSurvivesTheRoundTrip) {
  TGLGuiLayout empty(nullptr);
  // Small integers take two bytes, a 0x02 tag and then the value: version 1 is 02 01 and a count
  // of zero is 02 00.
  EXPECT_EQ(StreamOf(empty), Bytes({0x02, 0x01, 0x02, 0x00}));

  TGLGuiLayout source(nullptr);
  FillButton(source);
  // The expected size is 141 bytes. A string costs 5 bytes plus two per character, so "Button"
  // takes 17 and "frame" 15. Three points of three floats at 11 bytes each make 99; the fourth
  // component of a point is not stored. The integers fill the remaining 10.
  const QByteArray saved = StreamOf(source);
  // version, count, "Button", element count, "frame", nine floats, 1, 9.
  EXPECT_EQ(saved.size(), 4 + (1 + 4 + 12) + 2 + (1 + 4 + 10) + 9 * 11 + 2 + 2);

  TGLGuiLayout target(nullptr);
  // A fatal assertion, because the lines below index into the loaded lists and must not run after
  // a failed load.
  ASSERT_EQ(LoadBytes(target, saved), "");
  ASSERT_EQ(target.GuiComponents()->Count(), 1);
  TGLGuiComponent* button = target.GuiComponents()->Items(0);
  EXPECT_EQ(button->Name(), QStringLiteral("Button"));
  ASSERT_EQ(button->Elements()->Count(), 1);
  TGLGuiElement* e = button->Elements()->Items(0);
  EXPECT_EQ(e->Name(), QStringLiteral("frame"));
  EXPECT_EQ(Components(e->TopLeft()->AsVector()), (std::array<float, 4>{1.5f, 2, 0, 0}));
  EXPECT_EQ(Components(e->BottomRight()->AsVector()), (std::array<float, 4>{33, 17.25f, 0, 0}));
  EXPECT_EQ(Components(e->Scale()->AsVector()), (std::array<float, 4>{3, 4, 0.5f, 0}));
  EXPECT_EQ(e->Align(), GLAlBorder);
  // Saving the loaded copy again must give identical bytes, which also covers any stored value the
  // getters above do not look at.
  EXPECT_EQ(StreamOf(target), saved);

  // Loading appends: twice gives two buttons.
  ASSERT_EQ(LoadBytes(target, saved), "");
  EXPECT_EQ(Outline(target), (std::vector<std::string>{"Button: frame", "Button: frame"}));
}

TEST(GuiLayout, AStreamOfAnotherVersionChangesNothingAndTellsNoControl) {
  TGLGuiLayout layout(nullptr);
  FillButton(layout);
  std::vector<std::string> heard;
  TCountingControl control(nullptr, &heard, "control");
  control.SetGuiLayout(&layout);
  // Drops anything recorded while the control was being bound, so that a later entry can only come
  // from the load.
  heard.clear();
  QByteArray other = StreamOf(layout);
  // Byte 0 is the integer tag and byte 1 the version itself, so the stream stays well formed and
  // differs in the version number alone.
  other[1] = 2;
  // An unknown version is skipped without an exception, unlike a malformed stream, which throws.
  EXPECT_EQ(LoadBytes(layout, other), "");
  EXPECT_EQ(Outline(layout), (std::vector<std::string>{"Button: frame"}));
  EXPECT_TRUE(heard.empty());
}

TEST(GuiLayout, AStreamCutAtAnyByteFailsAndLeavesTheLayoutAsItWas) {
  TGLGuiLayout source(nullptr);
  FillButton(source);
  // The second component matters: a cut inside it comes after "Button" has been read completely,
  // and even then "Button" must not stay behind in the target.
  TGLGuiComponent* second = source.GuiComponents()->Add();
  second->SetName(QStringLiteral("Panel"));
  AddElement(second, QStringLiteral("middle"), TVector4f{}, TVector4f{{{4, 4, 0, 0}}}, TVector4f{{{1, 1, 0, 0}}},
             GLAlCenter);
  const QByteArray whole = StreamOf(source);

  TGLGuiLayout target(nullptr);
  TGLGuiComponent* kept = target.GuiComponents()->Add();
  kept->SetName(QStringLiteral("Kept"));
  // Starts at length 0, the empty stream, and stops one byte short of the whole. The same target
  // serves every cut, so a leftover from one failed load would show up in all later checks.
  for (int length = 0; length < whole.size(); ++length) {
    const std::string error = LoadBytes(target, whole.left(length));
    EXPECT_NE(error, "") << "cut at " << length;
    EXPECT_EQ(Outline(target), (std::vector<std::string>{"Kept:"})) << "cut at " << length;
  }
  // After all the failed loads the same layout still accepts the complete stream, and appends it
  // behind "Kept".
  EXPECT_EQ(LoadBytes(target, whole), "");
  EXPECT_EQ(Outline(target), (std::vector<std::string>{"Kept:", "Button: frame", "Panel: middle"}));
}

TEST(GuiLayout, MalformedStreamsAreReadErrorsAndChangeNothing) {
  TGLGuiLayout source(nullptr);
  FillButton(source);
  const QByteArray good = StreamOf(source);
  // Offsets in the Button stream: 0 version, 2 component count, 4 name,
  // 21 element count, 23 element name, 38 first float, 137 alignment count,
  // 139 alignment.
  ASSERT_EQ(good.mid(137, 4), Bytes({0x02, 0x01, 0x02, 0x09}));
  struct TCase {
    const char* what;
    QByteArray bytes;
  };
  // Overwrites bytes in place without changing the length, so the offsets listed above stay valid.
  // A one-byte patch such as 09 at 38 replaces only the type tag and leaves the old value bytes
  // behind it.
  auto patched = [&good](int at, QByteArray with) {
    QByteArray b = good;
    b.replace(at, with.size(), with);
    return b;
  };
  // Counts are checked against what the stream can supply: 0x7F announces 127 components where one
  // follows, and 0xFF reads as -1. For the alignment, 9 (the border) is accepted, while its
  // neighbour 10 and the negative -1 are refused.
  const std::vector<TCase> cases{
      {"component count past the stream", patched(2, Bytes({0x02, 0x7F}))},
      {"negative component count", patched(2, Bytes({0x02, 0xFF}))},
      {"element count past the stream", patched(21, Bytes({0x02, 0x02}))},
      {"alignment count past the stream", patched(137, Bytes({0x02, 0x05}))},
      {"alignment 10", patched(139, Bytes({0x02, 0x0A}))},
      {"alignment -1", patched(139, Bytes({0x02, 0xFF}))},
      {"a boolean where the version goes", Bytes({0x09})},
      {"a boolean where a float goes", patched(38, Bytes({0x09}))},
      {"a float where the element count goes", patched(21, Bytes({0x05}))},
  };
  for (const TCase& c : cases) {
    // Each case gets its own layout, so a failure is reported for the case that caused it and does
    // not spill into the next.
    TGLGuiLayout target(nullptr);
    target.GuiComponents()->Add()->SetName(QStringLiteral("Kept"));
    const std::string error = LoadBytes(target, c.bytes);
    EXPECT_NE(error, "") << c.what;
    EXPECT_EQ(Outline(target), (std::vector<std::string>{"Kept:"})) << c.what;
  }
  // Several alignment values: the last one counts.
  QByteArray two = good.left(137) + Bytes({0x02, 0x02, 0x02, 0x03, 0x02, 0x05});
  TGLGuiLayout target(nullptr);
  ASSERT_EQ(LoadBytes(target, two), "");
  // The patched tail announces two alignments, 3 and then 5; the result is the one with value 5,
  // GLAlRight.
  EXPECT_EQ(target.GuiComponents()->Items(0)->Elements()->Items(0)->Align(), GLAlRight);
}

TEST(GuiLayout, FilesAreWrittenAndReadAndAnExistingFileNameReplacesTheComponents) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = QDir(folder.path()).filePath(QStringLiteral("skin.layout"));
  TGLGuiLayout source(nullptr);
  FillButton(source);
  source.SaveToFile(path);
  EXPECT_EQ(source.FileName(), path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file holds exactly the stream's bytes, with no header of its own, so files and streams are
  // interchangeable.
  EXPECT_EQ(file.readAll(), StreamOf(source));
  file.close();

  TGLGuiLayout target(nullptr);
  target.GuiComponents()->Add()->SetName(QStringLiteral("Old"));
  // A missing file is only named.
  const QString missing = QDir(folder.path()).filePath(QStringLiteral("missing.layout"));
  // Naming a file that does not exist is not an error and keeps the present components, whereas
  // loading the same path explicitly throws, as checked below.
  target.SetFileName(missing);
  EXPECT_EQ(target.FileName(), missing);
  EXPECT_EQ(Outline(target), (std::vector<std::string>{"Old:"}));
  EXPECT_ANY_THROW(target.LoadFromFile(missing));
  // An existing one clears first, then loads.
  target.SetFileName(path);
  EXPECT_EQ(Outline(target), (std::vector<std::string>{"Button: frame"}));
  // LoadFromFile appends.
  target.LoadFromFile(path);
  EXPECT_EQ(Outline(target), (std::vector<std::string>{"Button: frame", "Button: frame"}));

  // A broken file leaves the layout and its name as they were.
  const QString broken = QDir(folder.path()).filePath(QStringLiteral("broken.layout"));
  QFile cut(broken);
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  // Thirty bytes end inside the element name, which occupies bytes 23 to 37, so the read fails
  // after the component's own name has already been read.
  cut.write(StreamOf(source).left(30));
  // Closing flushes what QFile has buffered; the layout opens the path by itself and would
  // otherwise not be sure to find these bytes.
  cut.close();
  EXPECT_THROW(target.SetFileName(broken), EReadError);
  // Although naming an existing file replaces the components, a failed read must cost nothing:
  // neither the old name nor the old components may be lost.
  EXPECT_EQ(target.FileName(), path);
  EXPECT_EQ(Outline(target), (std::vector<std::string>{"Button: frame", "Button: frame"}));
  // A file of another version is read as nothing after the clearing.
  QByteArray other = StreamOf(source);
  other[1] = 2;
  const QString later = QDir(folder.path()).filePath(QStringLiteral("later.layout"));
  QFile version(later);
  ASSERT_TRUE(version.open(QIODevice::WriteOnly));
  version.write(other);
  version.close();
  target.SetFileName(later);
  EXPECT_EQ(target.FileName(), later);
  // This differs from loading a stream of another version, which keeps the components: here the
  // replacement has begun, nothing is read in, and the layout ends up empty under its new name.
  EXPECT_TRUE(Outline(target).empty());
}

TEST(GuiLayout, ComponentsAreFoundByExactNameAndCopiedElementByElement) {
  TGLGuiLayout layout(nullptr);
  TGLGuiComponent* unnamed = layout.GuiComponents()->Add();
  TGLGuiComponent* button = layout.GuiComponents()->Add();
  button->SetName(QStringLiteral("Button"));
  TGLGuiComponent* later = layout.GuiComponents()->Add();
  later->SetName(QStringLiteral("Button"));
  // An empty name finds nothing, even though the first component here has no name; such a
  // component can be reached by index only.
  EXPECT_EQ(layout.GuiComponents()->FindItem(QString()), nullptr);
  EXPECT_EQ(layout.GuiComponents()->FindItem(QStringLiteral("button")), nullptr);
  // With two components of the same name the earlier one wins.
  EXPECT_EQ(layout.GuiComponents()->FindItem(QStringLiteral("Button")), button);
  EXPECT_EQ(unnamed->Layout(), &layout);

  TGLGuiElement* first = AddElement(button, QStringLiteral("a"), TVector4f{{{1, 2, 0, 0}}},
                                    TVector4f{{{3, 4, 0, 0}}}, TVector4f{{{1, 1, 7, 0}}}, GLAlTopRight);
  AddElement(button, QStringLiteral("b"), TVector4f{}, TVector4f{}, TVector4f{{{1, 1, 0, 0}}}, GLAlBottom);
  EXPECT_EQ(button->Elements()->IndexOf(first), 0);
  EXPECT_EQ(button->Elements()->IndexOf(nullptr), -1);

  // A component assigned to another replaces its elements and keeps its name.
  AddElement(later, QStringLiteral("old"), TVector4f{}, TVector4f{}, TVector4f{}, GLAlCenter);
  // Renamed before the copy so that the outline can tell a kept name from one taken over from the
  // source.
  later->SetName(QStringLiteral("Later"));
  later->Assign(button);
  EXPECT_EQ(Outline(layout), (std::vector<std::string>{":", "Button: a b", "Later: a b"}));
  TGLGuiElement* copy = later->Elements()->Items(0);
  // The third scale component is copied too. Losing it would change how a border element is drawn.
  EXPECT_EQ(Components(copy->Scale()->AsVector()), (std::array<float, 4>{1, 1, 7, 0}));
  EXPECT_EQ(copy->Align(), GLAlTopRight);
  EXPECT_EQ(Components(copy->BottomRight()->AsVector()), (std::array<float, 4>{3, 4, 0, 0}));

  // An element list assigned to another is appended.
  unnamed->Elements()->Assign(button->Elements());
  EXPECT_EQ(unnamed->Elements()->Count(), 2);
  // A component cannot take an element.
  EXPECT_ANY_THROW(unnamed->Assign(first));
}

TEST(GuiLayout, ChangesReachTheRegisteredControlsLastToFirstAndFreedOnesAreForgotten) {
  auto layout = std::make_unique<TGLGuiLayout>(nullptr);
  FillButton(*layout);
  std::vector<std::string> heard;
  auto first = std::make_unique<TCountingControl>(nullptr, &heard, "first");
  auto second = std::make_unique<TCountingControl>(nullptr, &heard, "second");
  // The name is set before the layout, so the component is looked up when the layout is attached.
  // The second control has no name: it is registered for notices but bound to no component.
  first->SetGuiLayoutName(QStringLiteral("Button"));
  first->SetGuiLayout(layout.get());
  second->SetGuiLayout(layout.get());
  EXPECT_EQ(first->GuiComponent(), layout->GuiComponents()->Items(0));
  EXPECT_EQ(second->GuiComponent(), nullptr);
  EXPECT_EQ(layout->GuiComponentUsers().size(), 2u);

  heard.clear();
  layout->Clear();
  EXPECT_EQ(heard, (std::vector<std::string>{"second", "first"}));
  // The components are gone after Clear, so the control must have let go of its pointer by the
  // time Clear returns.
  EXPECT_EQ(first->GuiComponent(), nullptr);
  // The component comes back with the next load.
  FillButton(*layout);
  // Adding components does not by itself rebind the control in this test; the notice makes it look
  // its name up again. It also marks the control's look for rebuilding.
  layout->NotifyChange(layout.get());
  EXPECT_EQ(first->GuiComponent(), layout->GuiComponents()->Items(0));
  EXPECT_TRUE(first->ReBuildGui());

  second.reset();
  EXPECT_EQ(layout->GuiComponentUsers().size(), 1u);
  heard.clear();
  layout->NotifyChange(layout.get());
  EXPECT_EQ(heard, (std::vector<std::string>{"first"}));

  // A copy of the layout carries the components and the registry.
  TGLGuiLayout copy(nullptr);
  copy.Assign(layout.get());
  EXPECT_EQ(Outline(copy), Outline(*layout));
  EXPECT_EQ(copy.GuiComponentUsers().size(), 1u);
  // The copied registry lists a control that was attached to the other layout, not to this one, so
  // it is taken out by hand before the layouts and the control are destroyed.
  copy.RemoveGuiComponent(first.get());

  // A freed layout unbinds its controls.
  layout.reset();
  // The control outlives its layout here, and both of its pointers must be null afterwards, not
  // left dangling.
  EXPECT_EQ(first->GuiLayout(), nullptr);
  EXPECT_EQ(first->GuiComponent(), nullptr);
}

// ---- RenderToArea ---------------------------------------------------------------------

struct TQuadVertex {
  // Texture coordinate first, then position, in the order in which QuadVertices fills them.
  float s, t, x, y;
};

// Expects a logged call with at least one numeric argument: "glVertex2f(8, -8)" gives {8, -8}.
// std::stof reports how many characters it used, and the inner loop then skips separators and the
// closing bracket. An empty argument list would make std::stof throw.
std::vector<float> NumbersOf(const std::string& call) {
  std::vector<float> out;
  const size_t open = call.find('(');
  std::string rest = call.substr(open + 1);
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t used = 0;
    out.push_back(std::stof(rest.substr(pos), &used));
    pos += used;
    while (pos < rest.size() && (rest[pos] == ',' || rest[pos] == ' ' || rest[pos] == ')')) ++pos;
  }
  return out;
}

// The vertices between glBegin(GL_QUADS) and glEnd, each with its texture
// coordinate.
std::vector<TQuadVertex> QuadVertices(const TRecordingGL& gl) {
  std::vector<TQuadVertex> out;
  std::vector<float> tex;
  // Mirrors how OpenGL works: a texture coordinate stays current until the next one replaces it,
  // and each vertex takes the current one. A vertex before any coordinate makes tex.at throw. The
  // whole log is scanned, so it should hold a single drawing.
  for (const std::string& call : gl.Log()) {
    if (call.rfind("glTexCoord2f(", 0) == 0) tex = NumbersOf(call);
    if (call.rfind("glVertex2f(", 0) == 0) {
      const std::vector<float> v = NumbersOf(call);
      out.push_back({tex.at(0), tex.at(1), v.at(0), v.at(1)});
    }
  }
  return out;
}

class GuiRenderToArea : public ::testing::Test {
protected:
  void SetUp() override {
    layout = std::make_unique<TGLGuiLayout>(nullptr);
    component = layout->GuiComponents()->Add();
  }
  // The picture starts at texture pixel (0, 0), so w and h are its size in texture pixels; tests
  // that need another place in the texture move both corners afterwards. The third scale component
  // is left at 0.
  TGLGuiElement* Add(float w, float h, TGUIAlignments align, float sx = 1, float sy = 1) {
    return AddElement(component, QString(), TVector4f{}, TVector4f{{{w, h, 0, 0}}}, TVector4f{{{sx, sy, 0, 0}}},
                      align);
  }
  // Clears the log first, so the returned vertices belong to this drawing alone, and leaves the
  // regions in the fixture's result for the test to inspect.
  std::vector<TQuadVertex> Draw(float x1, float y1, float x2, float y2) {
    gl.ClearLog();
    component->RenderToArea(x1, y1, x2, y2, result, true, 1);
    return QuadVertices(gl);
  }

  // Members are destroyed in reverse order, so the recording table outlives the layout. The
  // component pointer is borrowed from the layout's list.
  TRecordingGL gl;
  std::unique_ptr<TGLGuiLayout> layout;
  TGLGuiComponent* component = nullptr;
  TGUIDrawResult result{};
};

std::array<float, 4> Box(const TGUIRect& r) { return {r.X1, r.Y1, r.X2, r.Y2}; }

TEST_F(GuiRenderToArea, CornersPlaceTheRegionsAndTheEdgesAndCentreFillTheRest) {
  Add(8, 8, GLAlTopLeft);
  Add(6, 4, GLAlBottomRight, 2, 1);
  Add(5, 3, GLAlLeft);
  Draw(0, 0, 100, 50);
  EXPECT_EQ(Box(result[GLAlTopLeft]), (std::array<float, 4>{0, 0, 8, 8}));
  // No top-right element: the top runs to the area's right edge.
  EXPECT_EQ(Box(result[GLAlTop]), (std::array<float, 4>{8, 0, 100, 8}));
  EXPECT_EQ(Box(result[GLAlTopRight]), (std::array<float, 4>{100, 0, 100, 0}));
  // Size times scale: 6 x 4 texture pixels at scale (2, 1) cover 12 x 4 pixels, measured back from
  // the area's corner (100, 50).
  EXPECT_EQ(Box(result[GLAlBottomRight]), (std::array<float, 4>{88, 46, 100, 50}));
  // With no bottom-left corner the bottom starts at x = 0 and ends at 88, where the bottom-right
  // corner begins. It has no height, since the corner's 4 pixels do not count for it.
  EXPECT_EQ(Box(result[GLAlBottom]), (std::array<float, 4>{0, 50, 88, 50}));
  // The left column is as wide as its own element, 5, and starts under the 8 pixel high corner.
  EXPECT_EQ(Box(result[GLAlLeft]), (std::array<float, 4>{0, 8, 5, 50}));
  EXPECT_EQ(Box(result[GLAlRight]), (std::array<float, 4>{100, 0, 100, 46}));
  // The centre takes what the edges leave: 5 from the left column, 8 from the top row, and nothing
  // from the empty right and bottom.
  EXPECT_EQ(Box(result[GLAlCenter]), (std::array<float, 4>{5, 8, 100, 50}));
  // The top-left element's region holds it once: one quad, drawn with Y down
  // the screen, texture corners in texture pixels (no texture: size 1).
  const std::vector<TQuadVertex> v = QuadVertices(gl);
  // At least four and not exactly four, because the left element adds its own tiles after the
  // corner's quad.
  ASSERT_GE(v.size(), 4u);
  EXPECT_EQ(v[0].x, 0);
  EXPECT_EQ(v[0].y, 0);
  EXPECT_EQ(v[1].y, -8);
  EXPECT_EQ(v[2].x, 8);
  EXPECT_EQ(v[2].s, 8);
  EXPECT_EQ(v[2].t, -8);
  // All elements of the component share one glBegin and glEnd pair.
  EXPECT_EQ(gl.CountOf("glBegin"), 1u);
  EXPECT_EQ(gl.CountOf("glEnd"), 1u);
}

TEST_F(GuiRenderToArea, APictureTilesAcrossItsRegionWithAPartialLastTile) {
  // 10 texture pixels wide, 5 high, in a top region 25 wide and 5 high.
  TGLGuiElement* e = Add(10, 5, GLAlTop);
  e->TopLeft()->SetPoint2D(20, 0);
  e->BottomRight()->SetPoint2D(30, 5);
  const std::vector<TQuadVertex> v = Draw(0, 0, 25, 5);
  EXPECT_FLOAT_EQ(result[GLAlTop].XTiles, 2.5f);
  EXPECT_FLOAT_EQ(result[GLAlTop].YTiles, 1);
  ASSERT_EQ(v.size(), 12u);
  struct TTile {
    float left, right, textureRight;
  };
  // 25 / 10 gives 2.5 tiles. The last one is 5 pixels wide, so its texture is cut at 20 + 5 = 25
  // instead of being squeezed in.
  const TTile tiles[] = {{0, 10, 30}, {10, 20, 30}, {20, 25, 25}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(v[i * 4].x, tiles[i].left) << "tile " << i;
    EXPECT_FLOAT_EQ(v[i * 4 + 2].x, tiles[i].right) << "tile " << i;
    EXPECT_FLOAT_EQ(v[i * 4].s, 20) << "tile " << i;
    EXPECT_FLOAT_EQ(v[i * 4 + 2].s, tiles[i].textureRight) << "tile " << i;
    EXPECT_FLOAT_EQ(v[i * 4 + 2].y, -5) << "tile " << i;
  }
}

TEST_F(GuiRenderToArea, TextureCoordinatesAreFractionsOfTheLayoutTexture) {
  TGLBlankImage image(nullptr);
  image.SetWidth(64);
  image.SetHeight(32);
  layout->Material()->Texture().SetImage(&image);
  Add(16, 8, GLAlTopLeft);
  const std::vector<TQuadVertex> v = Draw(0, 0, 16, 8);
  ASSERT_EQ(v.size(), 4u);
  // Texture pixels are divided by the image size: 16 / 64 = 0.25 across and -8 / 32 = -0.25 down.
  EXPECT_FLOAT_EQ(v[2].s, 16.0f / 64);
  EXPECT_FLOAT_EQ(v[2].t, -8.0f / 32);
}

TEST_F(GuiRenderToArea, ALayoutMaterialNamingALibraryMaterialTakesThatTexturesSize) {
  TGLMaterialLibrary library(nullptr);
  TGLLibMaterial* skin = library.Materials().Add();
  skin->SetName(QStringLiteral("skin"));
  TGLBlankImage image(nullptr);
  image.SetWidth(32);
  image.SetHeight(16);
  skin->Material().Texture().SetImage(&image);
  // The layout's own texture is another size: the library's counts.
  TGLBlankImage own(nullptr);
  own.SetWidth(64);
  own.SetHeight(64);
  layout->Material()->Texture().SetImage(&own);
  layout->Material()->SetMaterialLibrary(&library);
  layout->Material()->SetLibMaterialName(QStringLiteral("skin"));
  Add(16, 8, GLAlTopLeft);
  const std::vector<TQuadVertex> v = Draw(0, 0, 16, 8);
  ASSERT_EQ(v.size(), 4u);
  // The library's 32 x 16 image gives 0.5 and -0.5; the layout's own 64 x 64 image would have
  // given 0.25 and -0.125.
  EXPECT_FLOAT_EQ(v[2].s, 16.0f / 32);
  EXPECT_FLOAT_EQ(v[2].t, -8.0f / 16);
  // A name the library does not hold leaves the layout's own texture.
  layout->Material()->SetLibMaterialName(QStringLiteral("missing"));
  const std::vector<TQuadVertex> own64 = Draw(0, 0, 16, 8);
  ASSERT_EQ(own64.size(), 4u);
  EXPECT_FLOAT_EQ(own64[2].s, 16.0f / 64);
  // The library is local and goes away before the fixture's layout does, so the material is
  // detached from it first.
  layout->Material()->SetMaterialLibrary(nullptr);
}

TEST_F(GuiRenderToArea, RowsTileDownTheRegionWithAPartialLastRow) {
  // 4 x 10 texture pixels in a left region 4 wide and 25 high (below an
  // empty top-left corner).
  TGLGuiElement* e = Add(4, 10, GLAlLeft);
  e->TopLeft()->SetPoint2D(0, 20);
  e->BottomRight()->SetPoint2D(4, 30);
  const std::vector<TQuadVertex> v = Draw(0, 0, 50, 25);
  EXPECT_FLOAT_EQ(result[GLAlLeft].XTiles, 1);
  EXPECT_FLOAT_EQ(result[GLAlLeft].YTiles, 2.5f);
  ASSERT_EQ(v.size(), 12u);
  struct TTile {
    float top, bottom, textureBottom;
  };
  // Same arithmetic as for columns, 25 / 10 = 2.5 rows. Both y and t are negated in the drawing,
  // so the signs are put back in the checks below.
  const TTile tiles[] = {{0, 10, 30}, {10, 20, 30}, {20, 25, 25}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(v[i * 4].y, -tiles[i].top) << "tile " << i;
    EXPECT_FLOAT_EQ(v[i * 4 + 1].y, -tiles[i].bottom) << "tile " << i;
    EXPECT_FLOAT_EQ(v[i * 4].t, -20) << "tile " << i;
    EXPECT_FLOAT_EQ(v[i * 4 + 1].t, -tiles[i].textureBottom) << "tile " << i;
    EXPECT_FLOAT_EQ(v[i * 4 + 2].x, 4) << "tile " << i;
  }
}

TEST_F(GuiRenderToArea, AnElementWithoutWidthOrHeightDrawsNothing) {
  Add(0, 8, GLAlCenter);
  Add(8, 0, GLAlTop);
  EXPECT_TRUE(Draw(0, 0, 100, 50).empty());
  // The drawing is still opened once, although neither element, one without width and one without
  // height, contributes a vertex.
  EXPECT_EQ(gl.CountOf("glBegin"), 1u);
}

TEST_F(GuiRenderToArea, ASliverOfAPictureRepeatedBeyondCountingDrawsNothingAndReturns) {
  // 1e-9 texture pixels wide: 1e11 tiles across a region 100 wide.
  Add(1e-9f, 8, GLAlTop);
  EXPECT_TRUE(Draw(0, 0, 100, 8).empty());
  // Five million tiles are too many as well; a hundred are drawn.
  component->Elements()->Clear();
  // 5000 / 0.001 is five million tiles. The list is cleared beforehand, so only this element can
  // add vertices.
  Add(0.001f, 8, GLAlTop);
  EXPECT_TRUE(Draw(0, 0, 5000, 8).empty());
  component->Elements()->Clear();
  Add(0.5f, 8, GLAlTop);
  // 50 / 0.5 = 100 tiles of four vertices each, which shows that a small picture as such is not
  // refused, only an excessive repeat count.
  EXPECT_EQ(Draw(0, 0, 50, 8).size(), 100u * 4);
}

TEST_F(GuiRenderToArea, ABorderSetsAllNineRegionsAndDrawsEachSliceOnceStretched) {
  // A 12 x 12 picture with a border of 4 texture pixels, shown twice as large.
  TGLGuiElement* frame = Add(12, 12, GLAlBorder, 4, 4);
  // For a border the first two scale values are the border's thickness in texture pixels and the
  // third is the magnification: 4 x 2 = 8 pixels on screen.
  frame->Scale()->SetZ(2);
  const std::vector<TQuadVertex> v = Draw(0, 0, 100, 40);
  EXPECT_EQ(Box(result[GLAlTopLeft]), (std::array<float, 4>{0, 0, 8, 8}));
  EXPECT_EQ(Box(result[GLAlCenter]), (std::array<float, 4>{8, 8, 92, 32}));
  EXPECT_EQ(Box(result[GLAlBottomRight]), (std::array<float, 4>{92, 32, 100, 40}));
  // Nine slices of one quad each: slices are stretched over their regions, not tiled, so the count
  // does not grow with the area.
  ASSERT_EQ(v.size(), 9u * 4);
  // The centre slice (last) shows texture pixels 4 .. 8 over the centre.
  const TQuadVertex* centre = &v[8 * 4];
  EXPECT_EQ(centre[0].x, 8);
  EXPECT_EQ(centre[0].y, -8);
  EXPECT_EQ(centre[2].x, 92);
  EXPECT_EQ(centre[2].y, -32);
  EXPECT_EQ(centre[0].s, 4);
  EXPECT_EQ(centre[2].s, 8);
  // The top-right slice (third).
  EXPECT_EQ(v[2 * 4].x, 92);
  // The right-hand slice covers the last 4 of the picture's 12 texture pixels, 8 to 12.
  EXPECT_EQ(v[2 * 4].s, 8);
  EXPECT_EQ(v[2 * 4 + 2].s, 12);
}

}  // namespace gui_layout_test
