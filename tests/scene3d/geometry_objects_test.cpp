// Disks, cones, cylinders, annuli and arrow lines: the GL and GLU calls their
// lists record, their setters, assignment and stream defaults, ray hits in
// local and turned frames, alignment between two points and the prism
// silhouette.

#include "engine3d/component_streams.h"
#include "engine3d/component_tree.h"
#include "engine3d/coordinates.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/streams.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace geometry_objects_test {

using TLog = std::vector<std::string>;

// gluNewQuadric and the quadric settings for the default normals.
TLog Opening() {
  // What BuildList records before a class draws anything. The first quadric of a recording is
  // called quadric1, and GLU_OUTSIDE stands for the normal direction the objects are constructed
  // with.
  return {"gluNewQuadric()", "gluQuadricDrawStyle(quadric1, GLU_FILL)", "gluQuadricNormals(quadric1, GLU_SMOOTH)",
          "gluQuadricOrientation(quadric1, GLU_OUTSIDE)", "gluQuadricTexture(quadric1, GL_TRUE)"};
}

// Works on its own copy of the first log, so both arguments of the caller stay as they are.
TLog Concat(TLog a, const TLog& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// GLU takes the +z side of a disk as its outside. Caps that face the other way, such as a bottom,
// are therefore preceded by the inside orientation, and a later part that faces outward has to set
// the outside one again.
const char* const kOutside = "gluQuadricOrientation(quadric1, GLU_OUTSIDE)";
const char* const kInside = "gluQuadricOrientation(quadric1, GLU_INSIDE)";
const char* const kDelete = "gluDeleteQuadric(quadric1)";

bool IsDrawing(const std::string& call) {
  return call.rfind("gluCylinder", 0) == 0 || call.rfind("gluDisk", 0) == 0 || call.rfind("gluPartialDisk", 0) == 0;
}

}  // namespace geometry_objects_test

namespace got = geometry_objects_test;

TEST(GeometryObjectsDraw, EachClassRecordsItsQuadricCallsBetweenBalancedMatrixPushes) {
  // Each case builds an object and lists what it draws between the opening calls and the deletion.
  // The numbers follow from the constructed values, height 1, radius 0.5, 16 slices and 4 stacks
  // among them, unless the case sets others.
  const struct {
    const char* name;
    std::function<TGLBaseSceneObject*(TComponent*)> make;
    got::TLog drawing;  // between the quadric settings and the deletion
  } cases[] = {
      {"disk",
       [](TComponent* owner) {
         // A disk is drawn in its own plane and needs no matrix. The angles go to GLU as start 30
         // and sweep 90, not as start and end.
         auto* disk = new TGLDisk(owner);
         disk->SetInnerRadius(0.25f);
         disk->SetStartAngle(30);
         disk->SetSweepAngle(90);
         return disk;
       },
       {"gluPartialDisk(quadric1, 0.25, 0.5, 16, 2, 30, 90)"}},
      {"cone",
       [](TComponent* owner) { return new TGLCone(owner); },
       {"glPushMatrix()", "glRotatef(-90, 1, 0, 0)", "glTranslatef(0, 0, -0.5)",
        "gluCylinder(quadric1, 0.5, 0, 1, 16, 4)", got::kInside, "gluDisk(quadric1, 0, 0.5, 16, 1)", "glPopMatrix()"}},
      {"centred cylinder",
       [](TComponent* owner) {
         // The turn by -90 degrees about X brings GLU's z axis onto the object's y axis. A centred
         // cylinder then starts half its height down, at -1, and its top disk lies the full height
         // of 2 above that.
         auto* c = new TGLCylinder(owner);
         c->SetHeight(2);
         c->SetTopRadius(0.25f);
         return c;
       },
       {"glPushMatrix()", "glRotatef(-90, 1, 0, 0)", "glTranslatef(0, 0, -1)",
        "gluCylinder(quadric1, 0.5, 0.25, 2, 16, 4)", "glPushMatrix()", "glTranslatef(0, 0, 2)",
        "gluDisk(quadric1, 0, 0.25, 16, 1)", "glPopMatrix()", got::kInside, "gluDisk(quadric1, 0, 0.5, 16, 1)",
        "glPopMatrix()"}},
      {"cylinder hanging from its top, sides only",
       [](TComponent* owner) {
         // Hanging from its top, the cylinder is moved down by its whole height, so the top lies
         // at the object's origin.
         auto* c = new TGLCylinder(owner);
         c->SetHeight(2);
         c->SetAlignment(caTop);
         c->SetParts(TCylinderParts{cySides});
         return c;
       },
       {"glPushMatrix()", "glRotatef(-90, 1, 0, 0)", "glTranslatef(0, 0, -2)",
        "gluCylinder(quadric1, 0.5, 0.5, 2, 16, 4)", "glPopMatrix()"}},
      {"cylinder standing on its bottom, no parts",
       [](TComponent* owner) {
         // Standing on its bottom it needs no shift, yet a translation by 0 is recorded. The
         // matrix calls are made even when no part is drawn.
         auto* c = new TGLCylinder(owner);
         c->SetAlignment(caBottom);
         c->SetParts(TCylinderParts{});
         return c;
       },
       {"glPushMatrix()", "glRotatef(-90, 1, 0, 0)", "glTranslatef(0, 0, 0)", "glPopMatrix()"}},
      {"cone without parts",
       [](TComponent* owner) {
         auto* c = new TGLCone(owner);
         c->SetParts(TConeParts{});
         return c;
       },
       {"glPushMatrix()", "glRotatef(-90, 1, 0, 0)", "glTranslatef(0, 0, -0.5)", "glPopMatrix()"}},
      {"annulus",
       [](TComponent* owner) {
         // The default top inner radius is the float 0.3, recorded as a double with the digits
         // seen below. Both end disks start at their inner radius, and the inner wall comes after
         // the inside orientation so that it faces the hole.
         auto* a = new TGLAnnulus(owner);
         a->SetBottomInnerRadius(0.25f);
         return a;
       },
       {"glPushMatrix()", "glRotatef(-90, 1, 0, 0)", "glTranslatef(0, 0, -0.5)",
        "gluCylinder(quadric1, 0.5, 0.5, 1, 16, 4)", "glPushMatrix()", "glTranslatef(0, 0, 1)",
        "gluDisk(quadric1, 0.30000001192092896, 0.5, 16, 1)", "glPopMatrix()", got::kInside,
        "gluDisk(quadric1, 0.25, 0.5, 16, 1)", "gluCylinder(quadric1, 0.25, 0.30000001192092896, 1, 16, 4)",
        "glPopMatrix()"}},
      {"annulus with its outer side and top only",
       [](TComponent* owner) {
         auto* a = new TGLAnnulus(owner);
         a->SetParts(TAnnulusParts{anOuterSides});
         return a;
       },
       {"glPushMatrix()", "glRotatef(-90, 1, 0, 0)", "glTranslatef(0, 0, -0.5)",
        "gluCylinder(quadric1, 0.5, 0.5, 1, 16, 4)", "glPopMatrix()"}},
      {"arrow head alone",
       [](TComponent* owner) {
         // Arrow lines run along z, so the turn about X is missing here. The head's base lies at
         // half the line's height, 0.5, and its disk is closed because no line enters it.
         auto* a = new TGLArrowLine(owner);
         a->SetParts(TArrowLineParts{alTopArrow});
         a->SetTopArrowHeadRadius(0.25f);
         return a;
       },
       {"glPushMatrix()", "glTranslatef(0, 0, 0.5)", "gluCylinder(quadric1, 0.25, 0, 0.5, 16, 4)", got::kInside,
        "gluDisk(quadric1, 0, 0.25, 16, 1)", "glPopMatrix()"}},
      {"line alone: a capped tube",
       [](TComponent* owner) {
         // With no head to cover them, both ends of the line get a disk: the top one 1 above the
         // start, the bottom one at the start itself.
         auto* a = new TGLArrowLine(owner);
         a->SetParts(TArrowLineParts{alLine});
         a->SetBottomRadius(0.125f);
         a->SetTopRadius(0.0625f);
         return a;
       },
       {"glPushMatrix()", "glTranslatef(0, 0, -0.5)", got::kOutside, "gluCylinder(quadric1, 0.125, 0.0625, 1, 16, 4)",
        "glPushMatrix()", "glTranslatef(0, 0, 1)", "gluDisk(quadric1, 0, 0.0625, 16, 1)", "glPopMatrix()", got::kInside,
        "gluDisk(quadric1, 0, 0.125, 16, 1)", "glPopMatrix()"}},
      {"stacked heads beyond a line of full height, rings around it",
       [](TComponent* owner) {
         // Stacked heads leave the line at full height, from -0.5 to 0.5. Each head's base disk
         // begins at the radius of the line there, 0.0625 above and 0.125 below, and the line has
         // no end disks of its own. The bottom head is the same drawing turned half round.
         auto* a = new TGLArrowLine(owner);
         a->SetParts(TArrowLineParts{alLine, alTopArrow, alBottomArrow});
         a->SetBottomRadius(0.125f);
         a->SetTopRadius(0.0625f);
         a->SetTopArrowHeadRadius(0.25f);
         a->SetBottomArrowHeadRadius(0.375f);
         a->SetBottomArrowHeadHeight(0.25f);
         return a;
       },
       {"glPushMatrix()", "glTranslatef(0, 0, 0.5)", "gluCylinder(quadric1, 0.25, 0, 0.5, 16, 4)", got::kInside,
        "gluDisk(quadric1, 0.0625, 0.25, 16, 1)", "glPopMatrix()", "glPushMatrix()", "glRotatef(180, 1, 0, 0)",
        "glTranslatef(0, 0, 0.5)", got::kOutside, "gluCylinder(quadric1, 0.375, 0, 0.25, 16, 4)", got::kInside,
        "gluDisk(quadric1, 0.125, 0.375, 16, 1)", "glPopMatrix()", "glPushMatrix()", "glTranslatef(0, 0, -0.5)",
        got::kOutside, "gluCylinder(quadric1, 0.125, 0.0625, 1, 16, 4)", "glPopMatrix()"}},
      {"centred heads shorten the line by half of each",
       [](TComponent* owner) {
         // A centred head straddles the end of the line. With height 2 and a head of 0.5, the
         // head's base lies at 1 - 0.25 = 0.75 below the centre, and the line runs from -0.75 over
         // 1.75 up to 1, where it is capped for want of a top head.
         auto* a = new TGLArrowLine(owner);
         a->SetParts(TArrowLineParts{alLine, alBottomArrow});
         a->SetBottomRadius(0.125f);
         a->SetHeight(2);
         a->SetBottomArrowHeadRadius(0.25f);
         a->SetHeadStackingStyle(ahssCentered);
         return a;
       },
       {"glPushMatrix()", "glRotatef(180, 1, 0, 0)", "glTranslatef(0, 0, 0.75)", got::kOutside,
        "gluCylinder(quadric1, 0.25, 0, 0.5, 16, 4)", got::kInside, "gluDisk(quadric1, 0.125, 0.25, 16, 1)",
        "glPopMatrix()", "glPushMatrix()", "glTranslatef(0, 0, -0.75)", got::kOutside,
        "gluCylinder(quadric1, 0.125, 0.10000000149011612, 1.75, 16, 4)", "glPushMatrix()", "glTranslatef(0, 0, 1.75)",
        "gluDisk(quadric1, 0, 0.10000000149011612, 16, 1)", "glPopMatrix()", "glPopMatrix()"}},
      {"included heads eat the whole line: two heads back to back, tips at "
       "+-0.5",
       [](TComponent* owner) {
         // Included heads take their height from the line: 1 - 0.5 - 0.5 leaves 0, so no cylinder
         // is drawn for it and both heads start at 0.
         auto* a = new TGLArrowLine(owner);
         a->SetParts(TArrowLineParts{alLine, alTopArrow, alBottomArrow});
         a->SetBottomRadius(0.125f);
         a->SetTopRadius(0.125f);
         a->SetTopArrowHeadRadius(0.25f);
         a->SetBottomArrowHeadRadius(0.25f);
         a->SetHeadStackingStyle(ahssIncluded);
         return a;
       },
       {"glPushMatrix()", "glTranslatef(0, 0, 0)", "gluCylinder(quadric1, 0.25, 0, 0.5, 16, 4)", got::kInside,
        "gluDisk(quadric1, 0.125, 0.25, 16, 1)", "glPopMatrix()", "glPushMatrix()", "glRotatef(180, 1, 0, 0)",
        "glTranslatef(0, 0, 0)", got::kOutside, "gluCylinder(quadric1, 0.25, 0, 0.5, 16, 4)", got::kInside,
        "gluDisk(quadric1, 0.125, 0.25, 16, 1)", "glPopMatrix()"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recording for each case makes the quadric's name start at quadric1 again. The form is
    // declared after it and so is destroyed while the recording still exists.
    TRecordingGL gl;
    TComponent form(nullptr);
    TGLBaseSceneObject* object = c.make(&form);
    TRenderContextInfo rci{};
    // Calls made while the object was being set up don't count.
    gl.ClearLog();
    object->BuildList(rci);
    // Compares the whole log, so an unbalanced push, an extra call or a quadric left undeleted
    // fails the case.
    EXPECT_EQ(gl.Log(), got::Concat(got::Concat(got::Opening(), c.drawing), {got::kDelete}));
  }
}

TEST(GeometryObjectsDraw, AQuadricGLUCannotMakeDrawsNothingAndAnInsideObjectInvertsItsBottom) {
  TRecordingGL gl;
  TComponent form(nullptr);
  auto* cylinder = new TGLCylinder(&form);
  auto* disk = new TGLDisk(&form);
  TRenderContextInfo rci{};
  // The replacement records nothing itself, so an empty log means that BuildList stopped before
  // its first GL or GLU call, matrix pushes included.
  gl.GLU.NewQuadric.Bind(+[]() -> GLUquadric* { return nullptr; });
  for (TGLBaseSceneObject* object :
       {static_cast<TGLBaseSceneObject*>(cylinder), static_cast<TGLBaseSceneObject*>(disk)}) {
    gl.ClearLog();
    object->BuildList(rci);
    EXPECT_TRUE(gl.Log().empty()) << object->ClassType().ClassName().toStdString();
  }
  // Puts the recording functions back; with the failing one still bound the rest of the test would
  // have no calls to look at.
  BindRecordingGLUTable(gl.GLU);
  // An object seen from inside starts with the inside orientation, and its bottom disk takes the
  // opposite one, the mirror of the default case.
  cylinder->SetNormalDirection(ndInside);
  gl.ClearLog();
  cylinder->BuildList(rci);
  std::vector<std::string> orientations = gl.CallsOf("gluQuadricOrientation");
  EXPECT_EQ(orientations, (std::vector<std::string>{"gluQuadricOrientation(quadric1, GLU_INSIDE)",
                                                    "gluQuadricOrientation(quadric1, GLU_OUTSIDE)"}));
  // The log ends with orientation, gluDisk, glPopMatrix and gluDeleteQuadric, so the fourth entry
  // from the end is the one that applies to the bottom disk.
  EXPECT_EQ(gl.Log().at(gl.Log().size() - 4), "gluQuadricOrientation(quadric1, GLU_OUTSIDE)")
      << "the bottom disk faces the other way";
}

TEST(GeometryObjects, ConstructedValuesTopRadiiAndDimensionsFollowTheClass) {
  TComponent form(nullptr);
  auto* disk = new TGLDisk(&form);
  EXPECT_EQ(disk->StartAngle(), 0.0f);
  EXPECT_EQ(disk->SweepAngle(), 360.0f);
  EXPECT_EQ(disk->OuterRadius(), 0.5f);
  EXPECT_EQ(disk->InnerRadius(), 0.0f);
  EXPECT_EQ(disk->Slices(), 16);
  EXPECT_EQ(disk->Loops(), 2);
  auto* arrow = new TGLArrowLine(&form);
  EXPECT_EQ(arrow->BottomRadius(), 0.1f);
  EXPECT_TRUE(arrow->Changes().Contains(ocStructure)) << "the constructor sets the radius through its setter";
  EXPECT_EQ(arrow->Height(), 1.0f);
  EXPECT_EQ(arrow->Stacks(), 4);
  EXPECT_EQ(arrow->Loops(), 1);
  EXPECT_EQ(arrow->Parts(), (TArrowLineParts{alLine, alTopArrow}));
  EXPECT_EQ(arrow->HeadStackingStyle(), ahssStacked);
  EXPECT_EQ(arrow->TopRadius(), 0.1f);
  EXPECT_EQ(arrow->TopArrowHeadHeight(), 0.5f);
  EXPECT_EQ(arrow->TopArrowHeadRadius(), 0.2f);

  auto* cone = new TGLCone(&form);
  auto* cylinder = new TGLCylinder(&form);
  auto* annulus = new TGLAnnulus(&form);
  // The setters keep negative radii, and the boxes below must use their size without the sign: -2
  // gives an extent of 2.
  cone->SetBottomRadius(-2);
  cone->SetHeight(3);
  cylinder->SetBottomRadius(0.25f);
  // The larger radius by size decides the cylinder's box: 0.25 and -0.75 give 0.75.
  cylinder->SetTopRadius(-0.75f);
  cylinder->SetHeight(4);
  cylinder->SetAlignment(caTop);
  annulus->SetBottomRadius(1.5f);
  annulus->SetTopRadius(0.5f);
  disk->SetOuterRadius(-3);
  // The dimensions are half extents, so a height of 3 gives 1.5 and a height of 4 gives 2. A disk
  // has no thickness, hence its 0 for z.
  const struct {
    const char* name;
    TGLBaseSceneObject* object;
    TVector4f dimensions;
  } boxes[] = {{"disk", disk, {{{3, 3, 0, 0}}}},
               {"cone", cone, {{{2, 1.5f, 2, 0}}}},
               {"cylinder, its alignment ignored", cylinder, {{{0.75f, 2, 0.75f, 0}}}},
               {"annulus", annulus, {{{1.5f, 0.5f, 1.5f, 0}}}},
               {"arrow line: the scene object's box", arrow, {{{0.5f, 0.5f, 0.5f, 0}}}}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.name);
    const TVector4f d = b.object->AxisAlignedDimensionsUnscaled();
    // The fourth component is compared too and must be 0, as for a direction.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(d.V[k], b.dimensions.V[k]) << k;
  }
  // GetTopRadius differs by class: 0 for the cone, which ends in a point, the value as set for the
  // cylinder, sign included, and for the annulus the bottom radius of 1.5 instead of the 0.5 set
  // above.
  EXPECT_EQ(cone->GetTopRadius(), 0.0f);
  EXPECT_EQ(cylinder->GetTopRadius(), -0.75f);
  EXPECT_EQ(annulus->GetTopRadius(), 1.5f) << "the annulus keeps the base's top radius";
  EXPECT_EQ(arrow->GetTopRadius(), 0.1f);
}

TEST(GeometryObjects, SettersChangeTheStructureOnlyForNewValuesAndLoopsStayPositive) {
  TComponent form(nullptr);
  auto* cylinder = new TGLCylinder(&form);
  // The rows share one cylinder and depend on their order: loops set to 3 is still expected in the
  // rows after it. The last two columns say whether the structure must be marked as changed and
  // what Loops must return.
  const struct {
    const char* name;
    std::function<void()> change;
    bool changes;
    int32_t loops;
  } cases[] = {
      {"same height", [&] { cylinder->SetHeight(1); }, false, 1},
      {"new height", [&] { cylinder->SetHeight(2); }, true, 1},
      {"loops 0", [&] { cylinder->SetLoops(0); }, false, 1},
      {"loops -3", [&] { cylinder->SetLoops(-3); }, false, 1},
      {"loops 3", [&] { cylinder->SetLoops(3); }, true, 3},
      {"same alignment", [&] { cylinder->SetAlignment(caCenter); }, false, 3},
      {"new alignment", [&] { cylinder->SetAlignment(caBottom); }, true, 3},
      {"new parts", [&] { cylinder->SetParts(TCylinderParts{cyTop}); }, true, 3},
      {"negative slices reach GLU as they are", [&] { cylinder->SetSlices(-2); }, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the mark of the row before, so the one tested comes from this change. Loops 0 and -3
    // are raised to 1, which is the value already held, and so they mark nothing.
    cylinder->ClearStructureChanged();
    c.change();
    EXPECT_EQ(cylinder->Changes().Contains(ocStructure), c.changes);
    EXPECT_EQ(cylinder->Loops(), c.loops);
  }
  // Slices have no lower limit in the setter, unlike loops.
  EXPECT_EQ(cylinder->Slices(), -2);
}

TEST(GeometryObjects, AssignCopiesTheClassFieldsOnTopOfTheBaseOnes) {
  TComponent form(nullptr);
  auto* source = new TGLCylinder(&form);
  source->SetParts(TCylinderParts{cyBottom});
  source->SetTopRadius(2);
  source->SetAlignment(caTop);
  source->SetHeight(5);
  source->SetBottomRadius(3);
  source->SetLoops(4);
  source->SetNormalDirection(ndInside);
  auto* target = new TGLCylinder(&form);
  // A new object is already marked as changed, so the mark is cleared to show that Assign sets it.
  target->ClearStructureChanged();
  target->Assign(source);
  EXPECT_EQ(target->Parts(), TCylinderParts{cyBottom});
  EXPECT_EQ(target->TopRadius(), 2.0f);
  EXPECT_EQ(target->Alignment(), caTop);
  EXPECT_EQ(target->Height(), 5.0f);
  EXPECT_EQ(target->BottomRadius(), 3.0f);
  EXPECT_EQ(target->Loops(), 4);
  EXPECT_EQ(target->NormalDirection(), ndInside);
  EXPECT_TRUE(target->Changes().Contains(ocStructure));

  // A cone takes only the base fields from a cylinder; an arrow line all its
  // own from another arrow line.
  auto* cone = new TGLCone(&form);
  // Differs from what a cone is constructed with, so a reset of the parts would be noticed as well
  // as a copy.
  cone->SetParts(TConeParts{coSides});
  cone->Assign(source);
  // Height belongs to the shared base and is copied between the classes; the parts are each
  // class's own and stay.
  EXPECT_EQ(cone->Height(), 5.0f);
  EXPECT_EQ(cone->Parts(), TConeParts{coSides});
  auto* arrow = new TGLArrowLine(&form);
  // Values other than the constructed ones, or an Assign that copied nothing would pass.
  arrow->SetHeadStackingStyle(ahssIncluded);
  arrow->SetBottomArrowHeadRadius(0.75f);
  arrow->SetParts(TArrowLineParts{alBottomArrow});
  auto* arrowCopy = new TGLArrowLine(&form);
  arrowCopy->Assign(arrow);
  EXPECT_EQ(arrowCopy->HeadStackingStyle(), ahssIncluded);
  EXPECT_EQ(arrowCopy->BottomArrowHeadRadius(), 0.75f);
  EXPECT_EQ(arrowCopy->Parts(), TArrowLineParts{alBottomArrow});
  auto* disk = new TGLDisk(&form);
  disk->SetSweepAngle(45);
  disk->SetLoops(7);
  auto* diskCopy = new TGLDisk(&form);
  diskCopy->Assign(disk);
  EXPECT_EQ(diskCopy->SweepAngle(), 45.0f);
  EXPECT_EQ(diskCopy->Loops(), 7);
}

TEST(GeometryObjectsScene, TheClassesAreFoundByNameAndWritePropertiesWithoutDefaultsAlways) {
  SceneUnitInitialization();
  GeometryObjectsUnitInitialization();
  // Registering a second time must not disturb the lookups below.
  GeometryObjectsUnitInitialization();
  for (const char* name : {"TGLDisk", "TGLCone", "TGLCylinder", "TGLAnnulus", "TGLArrowLine"}) {
    const TClassInfo* found = FindSceneClass(QString::fromLatin1(name));
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->ClassName(), QString::fromLatin1(name));
  }
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* arrow = new TGLArrowLine(&form);
  auto* cylinder = new TGLCylinder(&form);
  // Slices and alignment are changed so that they appear in the stream; the arrow and the disk
  // keep their constructed values.
  cylinder->SetSlices(24);
  cylinder->SetAlignment(caBottom);
  auto* disk = new TGLDisk(&form);
  scene->Objects()->AddChild(arrow);
  scene->Objects()->AddChild(cylinder);
  scene->Objects()->AddChild(disk);
  TMemoryStream stream;
  scene->SaveToStream(stream);
  stream.SetPosition(0);
  // Reads the stream as a plain tree of objects and properties without making components, so the
  // test sees what was written and not what a reader fills in.
  const TStreamObject tree = ReadComponentStream(stream);
  ASSERT_EQ(tree.Children.size(), 3u);
  auto names = [](const TStreamObject& object) {
    std::vector<std::string> out;
    for (const TStreamProperty& p : object.Properties) out.push_back(p.Name.toStdString());
    return out;
  };
  // The arrow was left as constructed, and these sizes are written all the same. Stacks, loops,
  // parts and stacking style have declared defaults and are left out while they hold them.
  EXPECT_EQ(names(tree.Children[0]),
            (std::vector<std::string>{"BottomRadius", "Height", "TopRadius", "TopArrowHeadHeight", "TopArrowHeadRadius",
                                      "BottomArrowHeadHeight", "BottomArrowHeadRadius"}));
  // Slices and Alignment are here because they were changed; Stacks still has its default and is
  // missing.
  EXPECT_EQ(names(tree.Children[1]),
            (std::vector<std::string>{"BottomRadius", "Slices", "Height", "TopRadius", "Alignment"}));
  EXPECT_EQ(names(tree.Children[2]),
            (std::vector<std::string>{"StartAngle", "SweepAngle", "OuterRadius", "InnerRadius"}));

  TComponent otherForm(nullptr);
  auto* copy = new TGLStage(&otherForm);
  // The tree was read from the same stream, which now stands at its end.
  stream.SetPosition(0);
  copy->LoadFromStream(stream);
  // Children come back in the order they were added: arrow, cylinder, disk.
  auto* read = dynamic_cast<TGLCylinder*>(copy->Objects()->Children(1));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Slices(), 24);
  EXPECT_EQ(read->Alignment(), caBottom);
  auto* readArrow = dynamic_cast<TGLArrowLine*>(copy->Objects()->Children(0));
  ASSERT_NE(readArrow, nullptr);
  EXPECT_EQ(readArrow->BottomRadius(), 0.1f);
}

namespace geometry_objects_test {

// A ray in absolute coordinates and what it must give. The expected point and normal are used for
// hits; misses leave them empty.
struct TRayCase {
  const char* name;
  TVector4f start, direction;
  bool hit;
  TVector3f point, normal;
};

// Sends the rays at one object and compares within 1e-5. By default the normal is compared as
// returned, length included; normalise scales it to length 1 first, for objects whose normals may
// come in another length.
void CheckRays(TGLBaseSceneObject& object, const std::vector<TRayCase>& cases, bool normalise = false) {
  for (const TRayCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVector4f point{}, normal{};
    // A failed assertion leaves this helper, so the remaining rays are skipped while the calling
    // test goes on.
    ASSERT_EQ(object.RayCastIntersect(c.start, c.direction, &point, &normal), c.hit);
    if (!c.hit) continue;
    if (normalise) {
      const float l = std::sqrt(normal.X * normal.X + normal.Y * normal.Y + normal.Z * normal.Z);
      for (int k = 0; k < 3; ++k) normal.V[k] /= l;
    }
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(point.V[k], c.point.V[k], 1e-5) << "point " << k;
      EXPECT_NEAR(normal.V[k], c.normal.V[k], 1e-5) << "normal " << k;
    }
    // Both outputs may be omitted, and the answer must stay the same without them.
    EXPECT_EQ(object.RayCastIntersect(c.start, c.direction), true) << "without outputs";
  }
}

// A w of 1 makes a point, which a translation moves; a w of 0 below makes a direction, which it
// leaves alone.
TVector4f Pt(float x, float y, float z) { return TVector4f{{{x, y, z, 1}}}; }
TVector4f Dir(float x, float y, float z) { return TVector4f{{{x, y, z, 0}}}; }

}  // namespace geometry_objects_test

TEST(GeometryObjectsRays, ADiskIsHitWithinItsRingAndItsWholeDegreesOfSweep) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* disk = new TGLDisk(&form);
  scene->Objects()->AddChild(disk);
  disk->SetInnerRadius(0.25f);
  disk->SetOuterRadius(1);
  // A start point 4 above the disk at radius 0.5 and the given angle, with the degrees turned into
  // radians: 90 gives (0, 0.5, 4). The radius lies inside the ring from 0.25 to 1, so the angle
  // alone decides.
  auto at = [](double degrees) {
    const double r = 0.5 * std::numbers::pi * degrees / 90.0;
    return got::Pt(float(0.5 * std::cos(r)), float(0.5 * std::sin(r)), 4);
  };
  // Where a ray straight down from that start meets the plane z = 0.
  auto onDisk = [](double degrees) {
    const double r = std::numbers::pi * degrees / 180.0;
    return TVector3f{{{float(0.5 * std::cos(r)), float(0.5 * std::sin(r)), 0}}};
  };
  const TVector3f plus{{{0, 0, 1}}};
  got::CheckRays(*disk, {{"inside the ring", at(90), got::Dir(0, 0, -1), true, onDisk(90), plus},
                         {"in the hole", got::Pt(0.1f, 0, 4), got::Dir(0, 0, -1), false, {}, {}},
                         {"beyond the rim", got::Pt(1.5f, 0, 4), got::Dir(0, 0, -1), false, {}, {}},
                         {"parallel to the plane", got::Pt(0.5f, 0, 4), got::Dir(1, 0, 0), false, {}, {}},
                         {"pointing away", at(90), got::Dir(0, 0, 1), false, {}, {}}});
  // The sweep runs from 350 to 370 and so passes 0. The angle 5 counts as 365 and is inside, 340
  // and 180 are outside.
  disk->SetStartAngle(350);
  disk->SetSweepAngle(20);
  got::CheckRays(*disk, {{"at 355 degrees", at(355), got::Dir(0, 0, -1), true, onDisk(355), plus},
                         {"at 5 degrees", at(5), got::Dir(0, 0, -1), true, onDisk(5), plus},
                         {"at 180 degrees", at(180), got::Dir(0, 0, -1), false, {}, {}},
                         {"at 340 degrees", at(340), got::Dir(0, 0, -1), false, {}, {}}});
  // The same sweep from a negative start angle, once and two turns below 0.
  for (const float start : {-10.0f, -730.0f}) {
    SCOPED_TRACE(start);
    // Whole turns are added until the start is in range: -10 + 360 and -730 + 1080 both give 350,
    // the sweep tested above.
    disk->SetStartAngle(start);
    got::CheckRays(*disk, {{"at 355 degrees", at(355), got::Dir(0, 0, -1), true, onDisk(355), plus},
                           {"at 5 degrees", at(5), got::Dir(0, 0, -1), true, onDisk(5), plus},
                           {"at 180 degrees", at(180), got::Dir(0, 0, -1), false, {}, {}},
                           {"at 15 degrees", at(15), got::Dir(0, 0, -1), false, {}, {}}});
  }
  // The exact end would be 90.75 and would take in the ray at 90.5. The hit test works with whole
  // degrees and ends at 90, so that ray misses.
  disk->SetStartAngle(30.75f);
  disk->SetSweepAngle(60);
  got::CheckRays(*disk,
                 {{"at 45 degrees", at(45), got::Dir(0, 0, -1), true, onDisk(45), plus},
                  {"at 90.5 degrees: the sweep ends at whole degree 90", at(90.5), got::Dir(0, 0, -1), false, {}, {}},
                  {"at 10 degrees", at(10), got::Dir(0, 0, -1), false, {}, {}}});
  // A sweep of 0 is an empty disk, not a full turn.
  disk->SetSweepAngle(0);
  got::CheckRays(*disk, {{"no sweep, at 45", at(45), got::Dir(0, 0, -1), false, {}, {}}});
  TVector4f point{};
  // Turned to face +X and moved: the plane follows.
  disk->SetStartAngle(0);
  disk->SetSweepAngle(360);
  // Direction is the disk's normal, so the disk now lies in the plane x = 5. A ray coming from x =
  // 9 at y = 0.5 meets it inside the ring, and the normal turns along to +X.
  disk->Position()->SetPoint(5, 0, 0);
  disk->Direction()->SetVector(1, 0, 0);
  TVector4f normal{};
  ASSERT_TRUE(disk->RayCastIntersect(got::Pt(9, 0.5f, 0), got::Dir(-1, 0, 0), &point, &normal));
  EXPECT_NEAR(point.X, 5, 1e-5);
  EXPECT_NEAR(point.Y, 0.5f, 1e-5);
  EXPECT_NEAR(normal.X, 1, 1e-5);
}

TEST(GeometryObjectsRays, CylindersMeetTheEndPlanesTheirAlignmentGivesAndTheirStraightSide) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* cylinder = new TGLCylinder(&form);
  scene->Objects()->AddChild(cylinder);
  cylinder->SetHeight(2);
  cylinder->SetTopRadius(1);
  cylinder->SetBottomRadius(0.25f);  // the side is tested as straight at TopRadius
  const TVector3f up{{{0, 1, 0}}}, down{{{0, -1, 0}}};
  // Where the ends of a cylinder of height 2 lie on its own y axis for each alignment.
  const struct {
    TCylinderAlignment alignment;
    float top, bottom;
  } ends[] = {{caCenter, 1, -1}, {caTop, 0, -2}, {caBottom, 2, 0}};
  for (const auto& e : ends) {
    SCOPED_TRACE(int(e.alignment));
    cylinder->SetAlignment(e.alignment);
    // A height halfway between the ends, such as -1 for caTop, so the level rays meet the side
    // under each alignment.
    const float mid = (e.top + e.bottom) / 2;
    got::CheckRays(*cylinder,
                   {{"from above", got::Pt(0.5f, 9, 0), got::Dir(0, -1, 0), true, {{{0.5f, e.top, 0}}}, up},
                    {"from below", got::Pt(0, -9, 0.5f), got::Dir(0, 1, 0), true, {{{0, e.bottom, 0.5f}}}, down},
                    {"side from +x", got::Pt(5, mid, 0), got::Dir(-1, 0, 0), true, {{{1, mid, 0}}}, {{{1, 0, 0}}}},
                    {"level, above the slab", got::Pt(5, e.top + 0.5f, 0), got::Dir(-1, 0, 0), false, {}, {}},
                    {"from above beside it", got::Pt(1.5f, 9, 0), got::Dir(0, -1, 0), false, {}, {}},
                    {"from inside to the top", got::Pt(0, mid, 0), got::Dir(0, 1, 0), true, {{{0, e.top, 0}}}, up}});
  }
  // Without its ends a ray along the axis finds nothing to meet; the side
  // from within is met from inside.
  cylinder->SetAlignment(caCenter);
  // With the sides alone, the slanting ray crosses the missing top at x = 0.5, goes down one for
  // each step outward and meets the wall at x = 1, y = 0.5. The normal points outward even when
  // the wall is met from inside.
  cylinder->SetParts(TCylinderParts{cySides});
  got::CheckRays(*cylinder, {{"along the open axis", got::Pt(0, 9, 0), got::Dir(0, -1, 0), false, {}, {}},
                             {"slanting in through the open top",
                              got::Pt(0, 1.5f, 0),
                              got::Dir(1, -1, 0),
                              true,
                              {{{1, 0.5f, 0}}},
                              {{{1, 0, 0}}}},
                             {"from inside", got::Pt(0, 0, 0), got::Dir(0, 0, 1), true, {{{0, 0, 1}}}, {{{0, 0, 1}}}}});
  // Turned a quarter about Z and moved: the axis now runs along X.
  cylinder->SetParts(TCylinderParts{cySides, cyTop, cyBottom});
  cylinder->Position()->SetPoint(10, 0, 0);
  // The ends now lie 1 to either side of x = 10, so a ray from x = 20 meets an end disk at 11.
  cylinder->SetRollAngle(90);
  TVector4f point{}, normal{};
  ASSERT_TRUE(cylinder->RayCastIntersect(got::Pt(20, 0, 0), got::Dir(-1, 0, 0), &point, &normal));
  EXPECT_NEAR(point.X, 11, 1e-5);
  // The normal has to lie along the turned axis; its sign is left open here.
  EXPECT_NEAR(std::fabs(normal.X), 1, 1e-5);
  EXPECT_NEAR(normal.Y, 0, 1e-5);
}

TEST(GeometryObjectsRays, AnAnnulusIsHitOnItsRingsAndWallsButNotThroughItsHole) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* annulus = new TGLAnnulus(&form);
  scene->Objects()->AddChild(annulus);
  // The bottom radius stays at 0.5, yet a ray meets the bottom ring at 0.75 below: the outer wall
  // is tested as straight at the top radius, as for the cylinder.
  annulus->SetTopRadius(1);
  annulus->SetTopInnerRadius(0.5f);
  annulus->SetHeight(2);
  const TVector3f up{{{0, 1, 0}}}, down{{{0, -1, 0}}};
  // The inner wall's normal points into the hole, against the ray that starts there: a hit at x =
  // -0.5 has a normal towards +x.
  got::CheckRays(*annulus,
                 {{"down the hole along the axis", got::Pt(0, 9, 0), got::Dir(0, -1, 0), false, {}, {}},
                  {"onto the top ring", got::Pt(0.75f, 9, 0), got::Dir(0, -1, 0), true, {{{0.75f, 1, 0}}}, up},
                  {"onto the bottom ring", got::Pt(0, -9, -0.75f), got::Dir(0, 1, 0), true, {{{0, -1, -0.75f}}}, down},
                  {"the outer wall", got::Pt(5, 0, 0), got::Dir(-1, 0, 0), true, {{{1, 0, 0}}}, {{{1, 0, 0}}}},
                  {"from the hole onto the inner wall",
                   got::Pt(0, 0, 0),
                   got::Dir(-1, 0, 0),
                   true,
                   {{{-0.5f, 0, 0}}},
                   {{{0.5f, 0, 0}}}}});
  // With the inner wall gone the ray runs on to the outer one at x = -1. That normal still points
  // outward, along the ray.
  annulus->SetParts(TAnnulusParts{anOuterSides, anTop, anBottom});
  got::CheckRays(*annulus, {{"through a missing inner wall to the outer one",
                             got::Pt(0, 0, 0),
                             got::Dir(-1, 0, 0),
                             true,
                             {{{-1, 0, 0}}},
                             {{{-1, 0, 0}}}}});
}

TEST(GeometryObjectsRays, AConeIsHitOnItsBaseFromBelowAndOnItsSlantedSide) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* cone = new TGLCone(&form);
  scene->Objects()->AddChild(cone);
  cone->SetBottomRadius(1);
  cone->SetHeight(2);
  // The side falls 2 over a radius of 1, so its normal leans 2 outward for 1 up. Dividing by the
  // length, the root of 5, gives the components 2s and s.
  const float s = float(1 / std::sqrt(5.0));
  // The base lies at y = -1 and the tip at y = 1, so the radius at y = 0 is 0.5. The ray coming
  // down at z = 0.5 would first cross the mirrored cone above the tip, at y = 2; that crossing
  // must be passed over for the one at y = 0.
  got::CheckRays(
      *cone,
      {{"base from below", got::Pt(0.5f, -9, 0), got::Dir(0, 1, 0), true, {{{0.5f, -1, 0}}}, {{{0, -1, 0}}}},
       {"side at mid height", got::Pt(5, 0, 0), got::Dir(-1, 0, 0), true, {{{0.5f, 0, 0}}}, {{{2 * s, s, 0}}}},
       {"above the tip", got::Pt(5, 1.5f, 0), got::Dir(-1, 0, 0), false, {}, {}},
       {"from above through the mirrored nappe onto the side",
        got::Pt(0, 9, 0.5f),
        got::Dir(0, -1, 0),
        true,
        {{{0, 0, 0.5f}}},
        {{{0, s, 2 * s}}}},
       {"beside the base", got::Pt(1.5f, -9, 0), got::Dir(0, 1, 0), false, {}, {}}},
      true);
  // Without the base the ray from below passes y = -1 and meets the side from within at y = 0,
  // where the radius has shrunk to 0.5. The normal is the outward one.
  cone->SetParts(TConeParts{coSides});
  got::CheckRays(*cone,
                 {{"no base: through it to the side",
                   got::Pt(0.5f, -9, 0),
                   got::Dir(0, 1, 0),
                   true,
                   {{{0.5f, 0, 0}}},
                   {{{2 * s, s, 0}}}}},
                 true);
  cone->SetParts(TConeParts{coSides, coBottom});
  // With no height there is no slope to compute a side from, and the base is not hit either,
  // although it is among the parts.
  cone->SetHeight(0);
  got::CheckRays(*cone, {{"a flat cone is never hit", got::Pt(0.5f, 9, 0), got::Dir(0, -1, 0), false, {}, {}},
                         {"nor from the side", got::Pt(5, 0, 0), got::Dir(-1, 0, 0), false, {}, {}},
                         {"nor from below onto its base", got::Pt(0.5f, -9, 0), got::Dir(0, 1, 0), false, {}, {}}});
}

TEST(GeometryObjects, AlignUnderATurnedParentPutsTheCentreHalfwayAlongTheUpVector) {
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  auto* parent = new TGLCylinder(&form);
  scene->Objects()->AddChild(parent);
  // A moved and turned parent makes local and absolute coordinates differ, so an Align that mixed
  // them up would miss the expected centre.
  parent->Position()->SetPoint(3, 0, 0);
  parent->SetTurnAngle(90);
  auto* cylinder = new TGLCylinder(&form);
  parent->AddChild(cylinder);
  // Set to something other than centred to show that Align changes it: it places the centre, which
  // fits a centred cylinder alone.
  cylinder->SetAlignment(caTop);
  const TVector3f start{{{1, 2, 3}}}, end{{{1, 2, 7}}};
  // The points are absolute. Their distance, 7 - 3 = 4, becomes the height, their middle (1, 2, 5)
  // the position, and the direction from start to end, +Z, the up vector.
  cylinder->Align(start, end);
  EXPECT_EQ(cylinder->Height(), 4.0f);
  EXPECT_EQ(cylinder->Alignment(), caCenter);
  const TVector4f centre = cylinder->AbsolutePosition();
  EXPECT_NEAR(centre.X, 1, 1e-5);
  EXPECT_NEAR(centre.Y, 2, 1e-5);
  EXPECT_NEAR(centre.Z, 5, 1e-5);
  const TVector4f up = cylinder->AbsoluteUp();
  EXPECT_NEAR(up.X, 0, 1e-5);
  EXPECT_NEAR(up.Y, 0, 1e-5);
  EXPECT_NEAR(up.Z, 1, 1e-5);
  // The ends are where the points were: a ray down the new axis meets the top
  // at the end point.
  TVector4f point{};
  ASSERT_TRUE(cylinder->RayCastIntersect(got::Pt(1, 2, 20), got::Dir(0, 0, -1), &point));
  EXPECT_NEAR(point.Z, 7, 1e-4);

  // Between two objects' absolute positions.
  auto* a = new TGLDisk(&form);
  auto* b = new TGLDisk(&form);
  scene->Objects()->AddChild(a);
  scene->Objects()->AddChild(b);
  a->Position()->SetPoint(0, 0, 0);
  b->Position()->SetPoint(0, 6, 0);
  // The same cylinder, still under the turned parent and aligned before, is placed anew: distance
  // 6, centre at y = 3, up along +Y. Nothing of the earlier alignment may remain.
  cylinder->Align(a, b);
  EXPECT_EQ(cylinder->Height(), 6.0f);
  EXPECT_NEAR(cylinder->AbsolutePosition().Y, 3, 1e-5);
  EXPECT_NEAR(cylinder->AbsoluteUp().Y, 1, 1e-5);
}

TEST(GeometryObjects, TheSilhouetteIsAClosedPrismOfAtLeastFiveSegments) {
  TComponent form(nullptr);
  auto* cylinder = new TGLCylinder(&form);
  TGLSilhouetteParameters parameters{};
  parameters.Style = ssOmni;
  parameters.SeenFrom = TVector3f{{{0, 50, 0}}};
  // Slices asked for and segments expected: 3 is raised to the minimum of 5, while 5 and 8 stay.
  const struct {
    int32_t slices;
    int segments;
  } cases[] = {{3, 5}, {5, 5}, {8, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slices);
    cylinder->SetSlices(c.slices);
    // Seen from high above the axis: the rim of the top face, one edge per
    // segment, every corner on the top ring at a multiple of the segment angle.
    const std::unique_ptr<TGLSilhouette> silhouette = cylinder->GenerateSilhouette(parameters);
    ASSERT_NE(silhouette, nullptr);
    // Each edge takes two indices, so 8 segments give 16.
    EXPECT_EQ(silhouette->Indices()->Count(), 2 * c.segments);
    std::set<int> angles;
    for (int i = 0; i < silhouette->Vertices()->Count(); ++i) {
      const TVector4f v = silhouette->Vertices()->Get(i);
      // The top face of a cylinder of height 1 centred on the origin lies at y = 0.5, and its ring
      // has the constructed radius of 0.5.
      EXPECT_NEAR(v.Y, 0.5f, 1e-6);
      EXPECT_NEAR(std::hypot(v.X, v.Z), 0.5, 1e-6);
      const double step = 360.0 / c.segments;
      // Measured from +Z towards +X, which makes the corner on the Z axis number 0. With 5
      // segments the corners lie 72 degrees apart.
      const double angle = std::atan2(double(v.X), double(v.Z)) * 180 / std::numbers::pi;
      const double k = std::round(angle / step);
      EXPECT_NEAR(angle, k * step, 1e-3);
      // atan2 gives angles from -180 to 180, so k can be negative. Adding the segments and taking
      // the remainder maps it into 0 to segments - 1: of 5, -2 becomes 3, and of 8, both -4 and 4
      // become 4.
      angles.insert(int(k + c.segments) % c.segments);
    }
    // The set drops repeated corners, so its size proves that each corner of the ring occurs, and
    // not just that the vertices lie on it.
    EXPECT_EQ(int(angles.size()), c.segments);
  }
}
