// The transformation stack: lazily derived matrices, pushes and pops, what it
// loads into GL (through the recording GL table) and what it logs (through a
// working engine log in a temporary folder).

#include "engine3d/stage_log.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "tests/support/recording_gl/recording_gl.h"

#include "tests/support/qstring_print.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace transformation_test {

using Calls = std::vector<std::string>;

// Checks a matrix stack that keeps model, view and projection matrices and derives the others on
// demand. The helpers compare matrices and planes within a tolerance and build the texts expected
// in the GL log. The fixture installs an engine log and a recording GL table before each test, so
// a test can drive the stack and then read back three things: its matrices and state flags, the GL
// calls it made and the lines it logged. Matrices follow the row vector order, model times view
// times projection, with the translation in row W.
void ExpectMatrixNear(const TMatrix4f& a, const TMatrix4f& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.V[r].V[c], b.V[r].V[c], tolerance) << "row " << r << " column " << c;
}

// Walks from pLeft over six consecutive TVector4f, so it relies on the planes being the first six
// in a row in TFrustum, with nothing between them.
void ExpectFrustumNear(const TFrustum& a, const TFrustum& b) {
  const TVector4f* pa = &a.pLeft;
  const TVector4f* pb = &b.pLeft;
  for (int p = 0; p < 6; ++p)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(pa[p].V[c], pb[p].V[c], 1e-5f) << "plane " << p;
}

// Writes the 16 floats in memory order, starting at X.X, and formats each with RecordedFloat, so
// that the text can be compared as a string with a logged glLoadMatrixf call.
std::string MatrixText(const TMatrix4f& m) {
  std::string text = "(";
  for (int i = 0; i < 16; ++i) text += (i ? ", " : "") + RecordedFloat((&m.X.X)[i]);
  return text + ")";
}

TMatrix4f Translation(float x, float y, float z) {
  TMatrix4f m;
  MakeTranslationMatrix(TVector3f{x, y, z}, m);
  return m;
}

TMatrix4f Perspective() {
  TMatrix4f m;
  MakePerspectiveMatrix(60, 1.5f, 0.1f, 100, m);
  return m;
}

// A working engine log in a temporary folder for the test's time, and the
// recording GL table.
class TransformationStack : public ::testing::Test {
protected:
  // Installing the log hands back the session that was active before, which must be kept so that
  // TearDown can put it back.
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    previous = engine_test_support::InstallWorkingEngineLog(folder.path());
  }
  // Runs before the members are destroyed, so the log is switched away while its folder still
  // exists.
  void TearDown() override { SetEngineLog(std::move(previous)); }
  // Reads the log file afresh on each call and drops empty lines and surrounding white space. A
  // file that can't be opened gives an empty list, the same answer as a log without lines.
  QStringList LogLines() const {
    QFile file(folder.path() + "/engine.log");
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines) line = line.trimmed();
    return lines;
  }

  // Members are destroyed in reverse order, so the folder outlives the stack and the GL table.
  QTemporaryDir folder;
  std::unique_ptr<TLogSession> previous;
  // Declared before the stack, so the table exists when the stack is constructed and still exists
  // when it is destroyed.
  TRecordingGL gl;
  TGLTransformation stack;
};

TEST_F(TransformationStack, ANewStackIsIdentityEverywhere) {
  EXPECT_FALSE(stack.LoadMatricesEnabled());
  EXPECT_TRUE(MatricesEqual(stack.ModelMatrix(), IdentityHmgMatrix));
  EXPECT_TRUE(MatricesEqual(stack.ViewMatrix(), IdentityHmgMatrix));
  EXPECT_TRUE(MatricesEqual(stack.ProjectionMatrix(), IdentityHmgMatrix));
  EXPECT_TRUE(MatricesEqual(stack.ModelViewMatrix(), IdentityHmgMatrix));
  ExpectMatrixNear(stack.InvModelViewMatrix(), IdentityHmgMatrix, 0.0f);
  ExpectMatrixNear(stack.InvModelMatrix(), IdentityHmgMatrix, 0.0f);
  EXPECT_TRUE(MatricesEqual(stack.ViewProjectionMatrix(), IdentityHmgMatrix));
  const TMatrix3f normal = stack.NormalModelMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(normal.V[r].V[c], r == c ? 1.0f : 0.0f, 1e-6f);
  TFrustum expected;
  ExtractFrustumPlanes(IdentityHmgMatrix, expected);
  ExpectFrustumNear(stack.Frustum(), expected);
  // A fixed number, so that the check doesn't rest on ExtractFrustumPlanes alone, which made the
  // expected planes above.
  EXPECT_NEAR(stack.Frustum().pLeft.X, 1.0f, 1e-6f);
  EXPECT_TRUE(gl.Log().empty());
}

// At position 0 there is no entry below to return to or to copy from. Both calls then log one
// error each and leave the position and the matrices alone.
TEST_F(TransformationStack, UnderflowIsLoggedAndChangesNothing) {
  stack.SetModelMatrix(Translation(1, 2, 3));
  stack.Pop();
  stack.ReplaceFromStack();
  EXPECT_EQ(stack.StackPos(), 0);
  ExpectMatrixNear(stack.ModelMatrix(), Translation(1, 2, 3));
  EXPECT_EQ(LogLines(), (QStringList{"(Er)  Transformation stack underflow", "(Er)  Transformation stack underflow"}));
}

TEST_F(TransformationStack, DerivedMatricesAreComputedOnceAfterAChange) {
  const TMatrix4f model = Translation(1, 0, 0), view = Translation(0, 0, -5);
  stack.SetModelMatrix(model);
  stack.SetViewMatrix(view);
  // The setters only mark the derived matrices as stale; the getter computes and clears the flag.
  EXPECT_TRUE(stack.StackTop().FStates.Contains(trsModelViewChanged));
  TMatrix4f expected;
  // Model comes first: a point is moved by (1, 0, 0) and then by the view's (0, 0, -5), which
  // gives a translation of (1, 0, -5).
  MultiplyMatrices(model, view, expected);
  ExpectMatrixNear(stack.ModelViewMatrix(), expected);
  EXPECT_FALSE(stack.StackTop().FStates.Contains(trsModelViewChanged)) << "kept until the next change";
  EXPECT_TRUE(stack.StackTop().FStates.Contains(trsInvModelViewChanged)) << "only the flag read is cleared";
  ExpectMatrixNear(stack.ModelViewMatrix(), expected);

  // A projection change keeps the cached model-view.
  stack.SetProjectionMatrix(Perspective());
  // Model-view doesn't depend on the projection, so only the view-projection side becomes stale.
  EXPECT_FALSE(stack.StackTop().FStates.Contains(trsModelViewChanged));
  EXPECT_TRUE(stack.StackTop().FStates.Contains(trsViewProjChanged));
  TMatrix4f viewProjection;
  MultiplyMatrices(view, Perspective(), viewProjection);
  ExpectMatrixNear(stack.ViewProjectionMatrix(), viewProjection);
  TFrustum frustum;
  ExtractFrustumPlanes(viewProjection, frustum);
  ExpectFrustumNear(stack.Frustum(), frustum);

  // The inverse is checked by what it must do: multiplied by the model-view it gives the identity.
  TMatrix4f product;
  MultiplyMatrices(stack.InvModelViewMatrix(), expected, product);
  ExpectMatrixNear(product, IdentityHmgMatrix);
  ExpectMatrixNear(stack.InvModelMatrix(), Translation(-1, 0, 0));
}

TEST_F(TransformationStack, NormalMatrixDropsScaleAndTranslation) {
  TMatrix4f rotation, scale, model;
  MakeAxisRotationMatrix(TVector3f{0, 0, 1}, 0.5f, rotation);
  MakeScalingMatrix(TVector3f{3, 3, 3}, scale);
  // The scale is uniform, so taking it out of the product leaves the pure rotation, which the
  // result is compared with. Row W then adds a translation that must not show in the 3 by 3
  // result.
  MultiplyMatrices(scale, rotation, model);
  model.W = TVector4f{4, 5, 6, 1};
  stack.SetModelMatrix(model);
  const TMatrix3f normal = stack.NormalModelMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(normal.V[r].V[c], rotation.V[r].V[c], 1e-5f);
}

TEST_F(TransformationStack, OverflowIsLoggedFromThe130thPushOnAndTheStackKeepsWorking) {
  // Going past the limit is a warning and not a refusal: 129 pushes are silent, while the 130th
  // and the 131st each log a line and still add an entry.
  for (int i = 1; i <= 129; ++i) stack.Push(nullptr);
  EXPECT_TRUE(LogLines().isEmpty());
  // Set on entry 129, so the two pushes that overflow must copy it up to entry 131.
  stack.SetModelMatrix(Translation(7, 0, 0));
  stack.Push(nullptr);
  stack.Push(nullptr);
  EXPECT_EQ(LogLines(), (QStringList{"(W)  Transformation stack overflow, more then 128 values",
                                     "(W)  Transformation stack overflow, more then 128 values"}));
  EXPECT_EQ(stack.StackPos(), 131);
  ExpectMatrixNear(stack.ModelMatrix(), Translation(7, 0, 0));
  for (int i = 0; i < 131; ++i) stack.Pop();
  EXPECT_EQ(stack.StackPos(), 0);
  // The translation was set above the bottom entry, so after 131 pops the untouched identity is
  // back. The pops themselves log nothing.
  EXPECT_TRUE(MatricesEqual(stack.ModelMatrix(), IdentityHmgMatrix));
  EXPECT_EQ(LogLines().size(), 2);
}

TEST_F(TransformationStack, PushWithoutARecordIsSilentAndWithOneLoadsGLThenFires) {
  stack.SetLoadMatricesEnabled(true);
  std::vector<size_t> firedAfter;
  // Stores how many GL calls were logged at the moment the event fired, which gives the order of
  // loading and firing.
  stack.OnPush = [&] { firedAfter.push_back(gl.Log().size()); };
  gl.ClearLog();
  stack.Push(nullptr);
  EXPECT_TRUE(gl.Log().empty());
  EXPECT_TRUE(firedAfter.empty());

  TTransformationRec record = stack.StackTop();
  record.FModelMatrix = Translation(1, 2, 3);
  record.FProjectionMatrix = Perspective();
  // The record is a copy of the top entry, so its derived matrices still belong to the old
  // identity. Marking them all stale makes the stack compute them from the new model and
  // projection.
  record.FStates = cAllTransformationStatesStale;
  stack.Push(&record);
  // The view is the identity, so the model-view loaded is the model itself. It is loaded without a
  // mode call before it: the code counts on GL_MODELVIEW being current, and for that reason
  // switches back to it after the projection.
  EXPECT_EQ(gl.Log(), (Calls{"glLoadMatrixf(" + MatrixText(Translation(1, 2, 3)) + ")", "glMatrixMode(GL_PROJECTION)",
                             "glLoadMatrixf(" + MatrixText(Perspective()) + ")", "glMatrixMode(GL_MODELVIEW)"}));
  // A single 4 means that the event fired once, after all four calls.
  EXPECT_EQ(firedAfter, std::vector<size_t>{4});
  EXPECT_EQ(stack.StackPos(), 2);

  gl.ClearLog();
  // The entry below is a copy of the identity bottom entry, and popping must load it again or GL
  // would keep the matrices of the removed one.
  stack.Pop();
  EXPECT_EQ(gl.Log(), (Calls{"glLoadMatrixf(" + MatrixText(IdentityHmgMatrix) + ")", "glMatrixMode(GL_PROJECTION)",
                             "glLoadMatrixf(" + MatrixText(IdentityHmgMatrix) + ")", "glMatrixMode(GL_MODELVIEW)"}));
}

TEST_F(TransformationStack, SettersLoadGLOnlyWhenEnabled) {
  stack.SetViewMatrix(Translation(0, 0, -2));
  EXPECT_TRUE(gl.Log().empty());
  stack.SetLoadMatricesEnabled(true);
  stack.SetModelMatrix(Translation(1, 0, 0));
  stack.SetProjectionMatrix(Perspective());
  // The model-view holds the view set while loading was off: (1, 0, 0) and (0, 0, -2) give (1, 0,
  // -2). Four entries in all also show that enabling by itself loads nothing.
  EXPECT_EQ(gl.Log(), (Calls{"glLoadMatrixf(" + MatrixText(Translation(1, 0, -2)) + ")", "glMatrixMode(GL_PROJECTION)",
                             "glLoadMatrixf(" + MatrixText(Perspective()) + ")", "glMatrixMode(GL_MODELVIEW)"}));
  gl.ClearLog();
  stack.IdentityAll();
  EXPECT_EQ(gl.Log().size(), 4u);
  EXPECT_EQ(gl.Log()[0], "glLoadMatrixf(" + MatrixText(IdentityHmgMatrix) + ")");
}

TEST_F(TransformationStack, ReplaceFromStackDerivesFromTheCopiedMatrices) {
  const TMatrix4f model = Translation(1, 2, 3), view = Translation(0, 0, -4);
  stack.SetModelMatrix(model);
  stack.SetViewMatrix(view);
  stack.SetProjectionMatrix(Perspective());
  // Every derived value of the bottom entry computed, so its flags are clear.
  stack.ModelViewMatrix();
  stack.InvModelViewMatrix();
  stack.InvModelMatrix();
  stack.NormalModelMatrix();
  stack.Frustum();
  // A copy by value, so it keeps the computed matrices while the stack changes.
  const TTransformationRec bottom = stack.StackTop();

  stack.Push(nullptr);
  TMatrix4f rotation;
  MakeAxisRotationMatrix(TVector3f{1, 0, 0}, 1.0f, rotation);
  stack.SetModelMatrix(rotation);
  stack.SetViewMatrix(Translation(5, 5, 5));
  stack.SetProjectionMatrix(IdentityHmgMatrix);
  // Computing everything here clears the flags of the upper entry too, with results from other
  // matrices. If ReplaceFromStack copied only the three base matrices and left the flags alone,
  // the getters below would return these old results.
  stack.ModelViewMatrix();
  stack.InvModelViewMatrix();
  stack.InvModelMatrix();
  stack.NormalModelMatrix();
  stack.Frustum();

  stack.ReplaceFromStack();
  EXPECT_EQ(stack.StackPos(), 1);
  ExpectMatrixNear(stack.ModelViewMatrix(), bottom.FModelViewMatrix);
  ExpectMatrixNear(stack.InvModelViewMatrix(), bottom.FInvModelViewMatrix);
  ExpectMatrixNear(stack.InvModelMatrix(), bottom.FInvModelMatrix);
  ExpectMatrixNear(stack.ViewProjectionMatrix(), bottom.FViewProjectionMatrix);
  ExpectFrustumNear(stack.Frustum(), bottom.FFrustum);
  const TMatrix3f normal = stack.NormalModelMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(normal.V[r].V[c], bottom.FNormalModelMatrix.V[r].V[c], 1e-6f);
}

}  // namespace transformation_test
