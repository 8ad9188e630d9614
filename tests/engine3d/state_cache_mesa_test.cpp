// The state cache on Mesa (the GL harness context): after a display list is
// called the GL state agrees with the cache, the resets leave no GL error, and
// lights past the GL's own count are never sent.

#include "engine3d/gl_context.h"
#include "engine3d/state_cache.h"
#include "tests/support/gl_test_context.h"

#include <gtest/gtest.h>

namespace state_cache_mesa_test {

// Compares what the cache believes with what a real GL context reports. Each test first makes the
// context, then fetches the GL functions, then builds the cache, because the latter two need a
// current context; GL objects are deleted before the context goes. Draining reads errors until
// none is left and returns the first, since GL can hold several and a leftover would be blamed on
// a later check.
GLenum DrainErrors(TGLExtensionsAndEntryPoints& gl) {
  GLenum first = GL_NO_ERROR;
  for (GLenum error = gl.GetError(); error != GL_NO_ERROR; error = gl.GetError())
    if (first == GL_NO_ERROR) first = error;
  return first;
}

// Recording must not change the cached depth function, so after the call both sides have to be
// back at the default and blending off.
TEST(StateCacheMesa, CalledListLeavesGLAsTheCacheSaysFromItsDefaults) {
  TGLTestContext context;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache cache;
  const GLuint list = gl.GenLists(1);
  ASSERT_NE(list, 0u);
  cache.NewList(list, GL_COMPILE);
  cache.SetDepthFunc(cfAlways);
  cache.Enable(stBlend);
  cache.EndList();
  cache.CallList(list);
  GLint depthFunc = 0;
  gl.GetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  EXPECT_EQ(cache.DepthFunc(), cfLess);
  EXPECT_EQ(GLenum(depthFunc), ComparisonFunctionEnum(cache.DepthFunc()));
  EXPECT_EQ(gl.IsEnabled(GL_BLEND) == GL_TRUE, cache.States().Contains(stBlend));
  EXPECT_FALSE(cache.States().Contains(stBlend));

  // Without the cache's push and pop the list would have left its values.
  gl.CallList(list);
  gl.GetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  EXPECT_EQ(GLenum(depthFunc), GLenum(GL_ALWAYS));
  EXPECT_EQ(DrainErrors(gl), GLenum(GL_NO_ERROR));
  gl.DeleteLists(list, 1);
}

TEST(StateCacheMesa, ResetAllLeavesNoError) {
  TGLTestContext context;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache cache;
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  // Bound on unit 1 so that the reset has to clear more than the first unit.
  cache.SetTextureBinding(1, ttTexture2D, texture);
  cache.SetPolygonMode(pmLines);
  cache.SetGLFrontFaceCW();
  ASSERT_EQ(DrainErrors(gl), GLenum(GL_NO_ERROR));
  cache.ResetAll();
  EXPECT_EQ(DrainErrors(gl), GLenum(GL_NO_ERROR));
  GLint binding = -1, frontFace = 0;
  // The binding query answers for the active unit, so unit 1 is selected for it and unit 0
  // afterwards.
  gl.ActiveTexture(GL_TEXTURE1);
  gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.GetIntegerv(GL_FRONT_FACE, &frontFace);
  EXPECT_EQ(binding, 0);
  EXPECT_EQ(cache.GetTextureBinding(1, ttTexture2D), 0u);
  EXPECT_EQ(GLenum(frontFace), GLenum(GL_CCW));
  gl.DeleteTextures(1, &texture);
}

TEST(StateCacheMesa, LightsPastTheGLCountAreNeverSent) {
  TGLTestContext context;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache cache;
  GLint maxLights = 0;
  gl.GetIntegerv(GL_MAX_LIGHTS, &maxLights);
  ASSERT_GT(maxLights, 0);
  EXPECT_EQ(cache.MaxLights(), uint32_t(maxLights));
  // Light 9 serves as the index past the end, which holds only if GL has at most nine lights.
  ASSERT_LT(maxLights, 10) << "the check needs a GL with fewer than ten lights";
  cache.SetLightEnabling(9, true);
  cache.SetLightDiffuse(9, TVector4f{1, 0, 0, 1});
  cache.SetSpotCutoff(9, 30);
  EXPECT_EQ(DrainErrors(gl), GLenum(GL_NO_ERROR));
  // The cache keeps the value although GL never got it; sending it would have raised an error
  // above.
  EXPECT_TRUE(cache.GetLightEnabling(9));
  cache.SetLightEnabling(1, true);
  EXPECT_EQ(gl.IsEnabled(GL_LIGHT1), GLboolean(GL_TRUE));
  EXPECT_EQ(DrainErrors(gl), GLenum(GL_NO_ERROR));
}

}  // namespace state_cache_mesa_test
