// Scene streams with one value damaged: a count or a range that asks for
// more than one object may draw, a single that is no finite number, a picture
// that is none. Each read fails with the stream's read error naming the
// property, and the scene keeps its objects.

#include "engine3d/component_tree.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/picture.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/camera.h"
#include "scene3d/extrusion.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/geometry_solids.h"
#include "scene3d/graph.h"
#include "scene3d/hud_objects.h"
#include "scene3d/light_source.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "scene3d/stage.h"
#include "tests/engine3d/read_error_of.h"
#include "tests/scene3d/scene_stream_support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace scene_stream_limits_test {

using scene3d_test_support::Saved;

// Builds a small scene, saves it, edits stored values in the parsed stream tree and loads the
// result into a second scene that must refuse it. A TDamage row joins a Make function, which gives
// a valid object, to an edit of that object's property list and the exact message expected.
// DamagedStream turns a row into bytes by building, saving, parsing, editing and writing again.
// The test loads those bytes beside objects already present and compares the scene's saved bytes
// before and after. The edits work on the parsed tree, so bad values reach the reader without
// passing through the object's setters.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The grid of the view's walls: X and Y from -1 to 1 by 0.1 from -1.
TGLBaseSceneObject* MakeGrid(TComponent* owner) {
  // Both axes get the same small, valid range: 2 / 0.1 is 20 steps, or 21 values. A damage then
  // changes one or two of these settings, and the rest stay acceptable.
  auto* grid = new TGLXYZGrid(owner);
  for (TGLSamplingScale* scale : {grid->XSamplingScale(), grid->YSamplingScale()}) {
    scale->SetMin(-1);
    scale->SetMax(1);
    scale->SetOrigin(-1);
    scale->SetStep(0.1f);
  }
  return grid;
}

TGLBaseSceneObject* MakeHeightField(TComponent* owner) {
  // Unlike the grid, the scales keep the origin they were constructed with; only the range and
  // step are set.
  auto* field = new TGLHeightField(owner);
  for (TGLSamplingScale* scale : {field->XSamplingScale(), field->YSamplingScale()}) {
    scale->SetMin(-1);
    scale->SetMax(1);
    scale->SetStep(0.1f);
  }
  return field;
}

TGLBaseSceneObject* MakeLines(TComponent* owner) {
  // Two nodes are the least that make a line. The case of a node at infinity relies on there being
  // exactly two, since it damages the one at index 1.
  auto* lines = new TGLLines(owner);
  lines->AddNode(0, 0, 0);
  lines->AddNode(1, 1, 0);
  return lines;
}

TGLBaseSceneObject* MakeRevolution(TComponent* owner) {
  // The outline is one segment at distance 1 from the Y axis, from height 0 to 1, so the solid is
  // valid until its angle or slice count is damaged.
  auto* solid = new TGLRevolutionSolid(owner);
  solid->AddNode(1, 0, 0);
  solid->AddNode(1, 1, 0);
  return solid;
}

// A plane textured with a 4 x 2 bitmap kept in the stream.
TGLBaseSceneObject* MakeTexturedPlane(TComponent* owner) {
  auto* plane = new TGLPlane(owner);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  // The pixels are left unset because the damage concerns the picture's leading bytes, not its
  // content.
  bitmap.SetSize(4, 2);
  auto* image = dynamic_cast<TGLPersistentImage*>(plane->Material()->Texture().Image());
  // The function returns a pointer, so a fatal ASSERT cannot be used here. The failure is recorded
  // and the null check below keeps the next line from dereferencing it.
  EXPECT_NE(image, nullptr);
  if (image != nullptr) image->Picture()->SetGraphic(&bitmap);
  return plane;
}

// Gives classes that need no further set-up the same signature as the Make functions above, so
// that either kind fits TDamage::make.
template <class T>
TGLBaseSceneObject* Make(TComponent* owner) {
  return new T(owner);
}

// The value of the property, added when the stream does not hold it.
TStreamValue& ValueOf(std::vector<TStreamProperty>& properties, const char* name) {
  // The reference points into the vector. A later call that has to append may move the elements,
  // so use the result before asking for another value of the same list.
  for (TStreamProperty& p : properties)
    if (p.Name == QLatin1String(name)) return p.Value;
  properties.push_back({QString::fromLatin1(name), TStreamValue{}});
  return properties.back().Value;
}

// A damage that sets the property to value.
std::function<void(std::vector<TStreamProperty>&)> Set(const char* name, TStreamValue value) {
  // The lambda keeps the name as a pointer, so it must outlive the table row; the string literals
  // passed here do. The value is copied into the lambda.
  return [name, value](std::vector<TStreamProperty>& properties) { ValueOf(properties, name) = value; };
}

// A binary value holding the singles, as the engine keeps coordinates,
// colours and sizes.
TStreamValue Singles(std::vector<float> values) {
  // Four bytes for each single: a position of four values makes 16 bytes, a cube size of three
  // makes 12.
  QByteArray bytes(static_cast<qsizetype>(values.size() * 4), '\0');
  // Copies the bit patterns unchanged, in the machine's byte order, so infinities and NaNs arrive
  // in the stream as they are.
  std::memcpy(bytes.data(), values.data(), static_cast<size_t>(bytes.size()));
  return TStreamValue::OfBinary(bytes);
}

// One row of the table: a valid object, the edit that spoils it and the message the read must
// give.
struct TDamage {
  // Shown by SCOPED_TRACE, so a failure inside the loop tells which row it belongs to.
  const char* what;
  // The object must be owned by the component passed in, since nothing else frees it.
  std::function<TGLBaseSceneObject*(TComponent*)> make;
  std::function<void(std::vector<TStreamProperty>&)> damage;
  // Compared for equality with the whole message, so the property path in it must match exactly.
  std::string error;
};

// The stream of a scene holding the one object, with the damage done to the
// object's values.
QByteArray DamagedStream(const TDamage& damage) {
  // Owns the scene and the object. Both go when the function returns, and only the bytes survive.
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  TGLBaseSceneObject* object = damage.make(&form);
  // The test looks for this name afterwards to show that nothing of the refused stream entered the
  // scene.
  object->SetName(QStringLiteral("Damaged"));
  scene->Objects()->AddChild(object);
  TMemoryStream saved(Saved(*scene));
  TStreamObject tree = ReadComponentStream(saved);
  // The edit below takes the first child as the damaged object, so the scene must have stored
  // exactly one. With none, empty bytes are returned after the failure is recorded.
  EXPECT_EQ(tree.Children.size(), 1u);
  if (tree.Children.empty()) return {};
  // Edits the parsed properties in place. Writing the tree again produces a well-formed stream in
  // which just the chosen values are wrong.
  damage.damage(tree.Children[0].Properties);
  TMemoryStream damaged;
  WriteComponentStream(damaged, tree);
  return damaged.Bytes();
}

using engine_test_support::StreamErrorOf;

}  // namespace scene_stream_limits_test

namespace sslt = scene_stream_limits_test;

TEST(SceneStreamLimits, ADamagedValueFailsTheReadNamingThePropertyAndTheSceneKeepsItsObjects) {
  using TValue = TStreamValue;
  // The expected path tells where a value is refused. An infinite Max is refused at
  // YSamplingScale.Max itself, while 7e13 is a finite single and is refused for the whole scale,
  // because the range needs about 7e14 steps of 0.1. A step of 1e-9 over a range of 2 asks for
  // about 2e9 steps and is likewise refused for the scale.
  const std::vector<sslt::TDamage> damages = {
      {"grid range to infinity", sslt::MakeGrid, sslt::Set("YSamplingScale.Max", TValue::OfSingle(sslt::kInfinity)),
       "Invalid property value: YSamplingScale.Max"},
      {"grid range to 7e13", sslt::MakeGrid, sslt::Set("YSamplingScale.Max", TValue::OfSingle(7e13f)),
       "Invalid property value: YSamplingScale"},
      {"grid step of 1e-9", sslt::MakeGrid, sslt::Set("XSamplingScale.Step", TValue::OfSingle(1e-9f)),
       "Invalid property value: XSamplingScale"},
      // 4097 x 2049 vertices along X: more than one object may send, though
      // each axis keeps within its own limit.
      {"grid of 4097 by 2049 values",
       sslt::MakeGrid,
       [](std::vector<TStreamProperty>& p) {
         // The range is 2 wide, so this gives 2 * 2048 = 4096 steps and 4097 values; the next line
         // gives 2048 steps and 2049 values. Together that is 8394753 points. Both steps are
         // powers of two and exact as singles, so rounding does not shift the counts.
         sslt::ValueOf(p, "XSamplingScale.Step") = TValue::OfSingle(1.0f / 2048);
         sslt::ValueOf(p, "YSamplingScale.Step") = TValue::OfSingle(1.0f / 1024);
       },
       "Invalid property value: XSamplingScale"},
      {"grid range given as an extended beyond single",
       sslt::MakeGrid, sslt::Set("XSamplingScale.Min", TValue::OfExtended(1e300L)),
       "Invalid property value: XSamplingScale.Min"},
      {"height field range to 7e13", sslt::MakeHeightField, sslt::Set("YSamplingScale.Max", TValue::OfSingle(7e13f)),
       "Invalid property value: YSamplingScale"},
      {"height field of 4001 by 4001 points",
       sslt::MakeHeightField,
       [](std::vector<TStreamProperty>& p) {
         // 2 * 2000 = 4000 steps on both axes, or 4001 * 4001 = 16008001 points.
         sslt::ValueOf(p, "XSamplingScale.Step") = TValue::OfSingle(1.0f / 2000);
         sslt::ValueOf(p, "YSamplingScale.Step") = TValue::OfSingle(1.0f / 2000);
       },
       "Invalid property value: XSamplingScale"},
      {"sphere of 4096 slices", sslt::Make<TGLSphere>, sslt::Set("Slices", TValue::OfInteger(4096)),
       "Invalid property value: Slices"},
      {"sphere of 4096 stacks", sslt::Make<TGLSphere>, sslt::Set("Stacks", TValue::OfInteger(4096)),
       "Invalid property value: Stacks"},
      {"sphere stopping before its start",
       sslt::Make<TGLSphere>,
       [](std::vector<TStreamProperty>& p) {
         // The two values are wrong as a pair, since 100 lies below 300. The expected message
         // names Stop, not Start.
         sslt::ValueOf(p, "Start") = TValue::OfInteger(300);
         sslt::ValueOf(p, "Stop") = TValue::OfInteger(100);
       },
       "Invalid property value: Stop"},
      {"sphere radius not a number", sslt::Make<TGLSphere>,
       sslt::Set("Radius", TValue::OfSingle(std::numeric_limits<float>::quiet_NaN())),
       "Invalid property value: Radius"},
      {"cylinder of 100000 stacks", sslt::Make<TGLCylinder>, sslt::Set("Stacks", TValue::OfInteger(100000)),
       "Invalid property value: Stacks"},
      {"arrow of 4096 slices", sslt::Make<TGLArrowLine>, sslt::Set("Slices", TValue::OfInteger(4096)),
       "Invalid property value: Slices"},
      {"disk of 2^31 - 1 loops", sslt::Make<TGLDisk>, sslt::Set("Loops", TValue::OfInteger(0x7FFFFFFF)),
       "Invalid property value: Loops"},
      {"torus of -1 rings (4294967295 unsigned)", sslt::Make<TGLTorus>, sslt::Set("Rings", TValue::OfInteger(-1)),
       "Invalid property value: Rings"},
      {"plane of 100000 tiles", sslt::Make<TGLPlane>, sslt::Set("XTiles", TValue::OfInteger(100000)),
       "Invalid property value: XTiles"},
      {"lines divided 4096 times", sslt::MakeLines, sslt::Set("Division", TValue::OfInteger(4096)),
       "Invalid property value: Division"},
      {"a node at infinity",
       sslt::MakeLines,
       [](std::vector<TStreamProperty>& p) {
         // The nodes are a collection value whose items hold property lists of their own, so
         // ValueOf works on an item as it does on the object.
         TStreamValue& nodes = sslt::ValueOf(p, "Nodes");
         ASSERT_EQ(nodes.Items.size(), 2u);
         // The message expected for this row is the item's bare "X", without the name of the
         // collection.
         sslt::ValueOf(nodes.Items[1], "X") = TValue::OfSingle(-sslt::kInfinity);
       },
       "Invalid property value: X"},
      {"line width not a number", sslt::MakeLines,
       sslt::Set("LineWidth", TValue::OfSingle(std::numeric_limits<float>::quiet_NaN())),
       "Invalid property value: LineWidth"},
      {"revolution to 1e30 degrees", sslt::MakeRevolution, sslt::Set("StopAngle", TValue::OfSingle(1e30f)),
       "Invalid property value: StopAngle"},
      {"revolution of 1024 slices over 3600 turns",
       sslt::MakeRevolution,
       [](std::vector<TStreamProperty>& p) {
         // Slices and angle count together here: 1024 slices with an angle of 360 * 3600 = 1296000
         // degrees. That angle is finite and exact as a single, and the message names StopAngle,
         // not Slices.
         sslt::ValueOf(p, "Slices") = TValue::OfInteger(1024);
         sslt::ValueOf(p, "StopAngle") = TValue::OfSingle(360 * 3600);
       },
       "Invalid property value: StopAngle"},
      {"text turned by infinity", sslt::Make<TGLHUDText>, sslt::Set("Rotation", TValue::OfSingle(sslt::kInfinity)),
       "Invalid property value: Rotation"},
      {"spot exponent of 200 (GL takes 0 to 128)", sslt::Make<TGLLightSource>,
       sslt::Set("SpotExponent", TValue::OfSingle(200)), "Invalid property value: SpotExponent"},
      {"negative attenuation", sslt::Make<TGLLightSource>, sslt::Set("LinearAttenuation", TValue::OfSingle(-0.5f)),
       "Invalid property value: LinearAttenuation"},
      {"camera focal length of infinity", sslt::Make<TGLCamera>,
       sslt::Set("FocalLength", TValue::OfSingle(sslt::kInfinity)), "Invalid property value: FocalLength"},
      {"position at infinity", sslt::Make<TGLSphere>,
       sslt::Set("Position.Coordinates", sslt::Singles({sslt::kInfinity, 0, 0, 1})),
       "Invalid property value: Position.Coordinates"},
      {"cube of infinite width", sslt::Make<TGLCube>, sslt::Set("CubeSize", sslt::Singles({sslt::kInfinity, 1, 1})),
       "Invalid property value: CubeSize"},
      {"line colour not a number", sslt::MakeLines,
       sslt::Set("LineColor.Color", sslt::Singles({1, std::numeric_limits<float>::quiet_NaN(), 1, 1})),
       "Invalid property value: LineColor.Color"},
      {"point sizes of infinity", sslt::Make<TGLPoints>,
       sslt::Set("PointParameters.PointParams", sslt::Singles({0, sslt::kInfinity, 1})),
       "Invalid property value: PointParameters.PointParams"},
      {"a picture that is no picture",
       sslt::MakeTexturedPlane,
       [](std::vector<TStreamProperty>& p) {
         // The class name after its length byte, the size, then the file
         // bytes, which begin with "BM".
         QByteArray& bytes = sslt::ValueOf(p, "Material.Texture.Image.Picture.Data").Bytes;
         // For a class name of seven letters this is 1 + 7 + 4 = 12. The cast keeps a length byte
         // above 127 from turning negative where char is signed.
         const int at = 1 + static_cast<uint8_t>(bytes.at(0)) + 4;
         // Proves that the offset lands on the file's signature before it is spoiled; a change in
         // the layout would otherwise damage some other byte.
         ASSERT_EQ(bytes.mid(at, 2), QByteArray("BM"));
         // The signature becomes "XM" while the class name and size stay right, so the fault lies
         // in the picture's own bytes.
         bytes[at] = 'X';
       },
       "Invalid property value: Material.Texture.Image.Picture.Data"},
  };

  for (const sslt::TDamage& damage : damages) {
    SCOPED_TRACE(damage.what);
    const QByteArray bytes = sslt::DamagedStream(damage);
    // The scene the damaged stream is read into.
    TComponent form(nullptr);
    auto* scene = new TGLStage(&form);
    // The objects already present differ from the damaged one in name, and the sphere has a slice
    // count set, so a lost object or a reset value changes the saved bytes.
    auto* keeper = new TGLSphere(&form);
    keeper->SetName(QStringLiteral("Keeper"));
    keeper->SetSlices(24);
    scene->Objects()->AddChild(keeper);
    scene->Objects()->AddChild(sslt::MakeGrid(&form));
    // Taken after both objects are added and before the load; it is the state the failed read must
    // leave behind.
    const QByteArray before = sslt::Saved(*scene);

    // The load runs inside the lambda so that StreamErrorOf can turn its failure into the message
    // compared here.
    EXPECT_EQ(sslt::StreamErrorOf([&] {
                TMemoryStream stream(bytes);
                scene->LoadFromStream(stream);
              }),
              damage.error);
    // Compares pointers, so a new sphere that merely bears the same name would not pass.
    EXPECT_EQ(scene->FindSceneObject(QStringLiteral("Keeper")), keeper);
    EXPECT_EQ(scene->FindSceneObject(QStringLiteral("Damaged")), nullptr);
    // The bytes also cover the grid and the property values, which the two lookups above do not.
    EXPECT_TRUE(sslt::Saved(*scene) == before) << "the scene keeps its objects and their values";
  }
}
