// The render-pass record: the zero state a pass starts from, even over memory
// a previous pass left behind, and the fields' order and sizes.

#include "engine3d/persistent_classes.h"
#include "engine3d/render_context_info.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>

namespace render_context_info_test {

// Checks that a render-pass record starts out zeroed and keeps its declared layout.
// ExpectZeroState compares the fields one by one, and the first test applies it to a
// value-initialised record and to one constructed over memory filled with ones. RunPass then plays
// two passes, filling fields with non-zero values so that a second pass would show anything
// carried over from the first. The last test pins field order, two sizes and a few enumerator
// numbers, which a reordering or an inserted enumerator would shift.
bool IsZero(const TVector4f& v) { return v.X == 0 && v.Y == 0 && v.Z == 0 && v.W == 0; }

// Uses EXPECT throughout, so one leftover field does not hide the others: a single run reports
// each field that is not zero.
void ExpectZeroState(const TRenderContextInfo& rci) {
  EXPECT_EQ(rci.scene, nullptr);
  EXPECT_EQ(rci.buffer, nullptr);
  EXPECT_TRUE(IsZero(rci.cameraPosition));
  EXPECT_TRUE(IsZero(rci.cameraDirection));
  EXPECT_TRUE(IsZero(rci.cameraUp));
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(rci.viewPortSize, (TGLSize{0, 0}));
  EXPECT_EQ(rci.renderDPI, 0);
  EXPECT_EQ(rci.materialLibrary, nullptr);
  EXPECT_EQ(rci.lightmapLibrary, nullptr);
  EXPECT_EQ(rci.fogDisabledCounter, 0);
  EXPECT_EQ(rci.drawState, dsRendering);
  EXPECT_EQ(rci.objectsSorting, osInherited);
  EXPECT_EQ(rci.visibilityCulling, vcInherited);
  EXPECT_EQ(rci.GLStates, nullptr);
  EXPECT_EQ(rci.PipelineTransformation, nullptr);
  EXPECT_TRUE(IsZero(rci.rcci.origin));
  EXPECT_TRUE(IsZero(rci.rcci.clippingDirection));
  EXPECT_EQ(rci.rcci.viewPortRadius, 0);
  EXPECT_EQ(rci.rcci.nearClippingDistance, 0);
  EXPECT_EQ(rci.rcci.farClippingDistance, 0);
  // Goes through pointers to the six planes, so a failure gives this loop's line but not which
  // plane it was.
  for (const TVector4f* plane : {&rci.rcci.frustum.pLeft, &rci.rcci.frustum.pTop, &rci.rcci.frustum.pRight,
                                 &rci.rcci.frustum.pBottom, &rci.rcci.frustum.pNear, &rci.rcci.frustum.pFar})
    EXPECT_TRUE(IsZero(*plane));
  EXPECT_TRUE(IsZero(rci.sceneAmbientColor));
  for (bool flag : {rci.bufferFaceCull, rci.bufferLighting, rci.bufferFog, rci.bufferDepthTest, rci.proxySubObject,
                    rci.ignoreMaterials, rci.ignoreBlendingRequests, rci.ignoreDepthRequests, rci.amalgamating})
    EXPECT_FALSE(flag);
  EXPECT_EQ(rci.lights, nullptr);
  EXPECT_EQ(rci.afterRenderEffects, nullptr);
  EXPECT_EQ(rci.currentMaterialLevel, mlAuto);
  EXPECT_EQ(rci.primitiveMask, TGLMeshPrimitives{});
  EXPECT_EQ(rci.orderCounter, 0);
}

// A pass as the buffer runs it: a fresh record, the fields the buffer owns, and
// the ones drawing objects change on their way.
TRenderContextInfo RunPass(TObject& scene, TDrawState state, TPersistentObjectList& lights, TObject& library) {
  // The braces give a fresh record on each call. The five checks that follow cover fields this
  // function later sets to non-zero values, so they must come before the assignments.
  TRenderContextInfo rci{};
  EXPECT_EQ(rci.materialLibrary, nullptr);
  EXPECT_EQ(rci.lights, nullptr);
  EXPECT_EQ(rci.fogDisabledCounter, 0);
  EXPECT_EQ(rci.orderCounter, 0);
  EXPECT_EQ(rci.currentMaterialLevel, mlAuto);
  rci.scene = &scene;
  rci.drawState = state;
  // The comparison is evaluated first and its result goes to both flags: dsPicking sets them to
  // true, dsRendering to false.
  rci.ignoreMaterials = rci.amalgamating = state == dsPicking;
  rci.primitiveMask = TGLMeshPrimitives{mpTRIANGLES, mpLINES};
  rci.materialLibrary = &library;
  rci.lights = &lights;
  rci.fogDisabledCounter = 2;
  rci.orderCounter = 17;
  rci.currentMaterialLevel = mlFixedFunction;
  return rci;
}

TEST(RenderContextInfo, ZeroStateEvenOverALeftoverPass) {
  ExpectZeroState(TRenderContextInfo{});

  // Default-initialised over memory full of ones: every field has its zero.
  alignas(TRenderContextInfo) unsigned char memory[sizeof(TRenderContextInfo)];
  // Must precede the construction. With all bits set, a field left uninitialised would show up: a
  // pointer is not null, and a float is NaN, which does not compare equal to 0.
  std::memset(memory, 0xFF, sizeof memory);
  // No parentheses or braces after the type: those would ask for value-initialisation, which can
  // zero the memory first and so hide a field that lacks its own initialiser.
  auto* rci = new (memory) TRenderContextInfo;
  ExpectZeroState(*rci);
  // The record lives in a local array, so its destructor is called by hand and there is no delete.
  rci->~TRenderContextInfo();

  TObject scene;
  TObject library;
  TPersistentObjectList lights;
  const TRenderContextInfo render = RunPass(scene, dsRendering, lights, library);
  // Runs after a rendering pass with the same scene, lights and library, so the zero checks inside
  // RunPass get a real predecessor.
  const TRenderContextInfo pick = RunPass(scene, dsPicking, lights, library);
  EXPECT_FALSE(render.amalgamating);
  EXPECT_TRUE(pick.ignoreMaterials);
  EXPECT_TRUE(pick.amalgamating);
  EXPECT_TRUE(pick.primitiveMask.Contains(mpLINES));
  EXPECT_FALSE(pick.primitiveMask.Contains(mpPOINTS));
}

TEST(RenderContextInfo, FieldsInTheirOrderAndTypes) {
  // Listed in the expected declaration order. A new field needs its entry at the matching place,
  // or its position goes unchecked.
  const size_t offsets[] = {offsetof(TRenderContextInfo, scene),
                            offsetof(TRenderContextInfo, buffer),
                            offsetof(TRenderContextInfo, cameraPosition),
                            offsetof(TRenderContextInfo, cameraDirection),
                            offsetof(TRenderContextInfo, cameraUp),
                            offsetof(TRenderContextInfo, viewPortSize),
                            offsetof(TRenderContextInfo, renderDPI),
                            offsetof(TRenderContextInfo, materialLibrary),
                            offsetof(TRenderContextInfo, lightmapLibrary),
                            offsetof(TRenderContextInfo, fogDisabledCounter),
                            offsetof(TRenderContextInfo, drawState),
                            offsetof(TRenderContextInfo, objectsSorting),
                            offsetof(TRenderContextInfo, visibilityCulling),
                            offsetof(TRenderContextInfo, GLStates),
                            offsetof(TRenderContextInfo, PipelineTransformation),
                            offsetof(TRenderContextInfo, rcci),
                            offsetof(TRenderContextInfo, sceneAmbientColor),
                            offsetof(TRenderContextInfo, bufferFaceCull),
                            offsetof(TRenderContextInfo, bufferLighting),
                            offsetof(TRenderContextInfo, bufferFog),
                            offsetof(TRenderContextInfo, bufferDepthTest),
                            offsetof(TRenderContextInfo, proxySubObject),
                            offsetof(TRenderContextInfo, ignoreMaterials),
                            offsetof(TRenderContextInfo, ignoreBlendingRequests),
                            offsetof(TRenderContextInfo, ignoreDepthRequests),
                            offsetof(TRenderContextInfo, amalgamating),
                            offsetof(TRenderContextInfo, lights),
                            offsetof(TRenderContextInfo, afterRenderEffects),
                            offsetof(TRenderContextInfo, currentMaterialLevel),
                            offsetof(TRenderContextInfo, primitiveMask),
                            offsetof(TRenderContextInfo, orderCounter)};
  // Compares neighbours, so i = 1 requires scene to lie before buffer. The number printed on
  // failure is the index of the later field of the pair.
  for (size_t i = 1; i < std::size(offsets); ++i) EXPECT_LT(offsets[i - 1], offsets[i]) << "field " << i;
  EXPECT_EQ(sizeof(TGLSize), 8u);
  // The size must equal the plain sum of the members, so padding between or after them fails here.
  EXPECT_EQ(sizeof(TRenderContextClippingInfo), 2 * sizeof(TVector4f) + 3 * sizeof(float) + sizeof(TFrustum));
  // Spot checks of enumerator values: adding or removing an implicitly numbered enumerator ahead
  // of one of these moves its number.
  EXPECT_EQ(int(mpPATCHES), 12);
  EXPECT_EQ(int(mlSM5), 5);
  EXPECT_EQ(int(osRenderNearestFirst), 4);
  EXPECT_EQ(int(vcHierarchical), 3);
  EXPECT_EQ(int(dsPrinting), 2);
}

}  // namespace render_context_info_test
