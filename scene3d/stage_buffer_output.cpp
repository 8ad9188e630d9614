// TGLStageBuffer for callers outside the frame loop: pixels and depths read
// back, window <-> world conversions through the camera of the last pass, the
// matrix stacks around custom drawing, driver limits, and the frame rendered
// into bitmaps, files, images and textures.

#include "scene3d/stage_buffer.h"

#include "engine3d/cross_platform.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_image.h"
#include "engine3d/gl_utils.h"
#include "engine3d/state_cache.h"
#include "engine3d/texture.h"
#include "engine3d/texture_format.h"
#include "engine3d/texture_images.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/camera.h"
#include "scene3d/scene_vectors.h"
#include "scene3d/stage.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace stage_buffer_output_unit {

// Passed with __LINE__ to RaiseAssertion to say where an assertion came from.
constexpr const char* kUnit = "scene";

using TActivation = TGLContextActivation;

TVector3f V3(float x, float y, float z) { return TVector3f{{{x, y, z}}}; }
TVector4f V4(float x, float y, float z, float w) { return TVector4f{{{x, y, z, w}}}; }

// Writes the bytes beside the target first: a failed write leaves the old file.
void WriteBytesReplacing(const QString& fileName, const char* data, int64_t size) {
  WriteFileReplacing(fileName, [&](TStream& stream) {
    // An empty image still goes through the replacement and leaves an empty file, only the write
    // itself is skipped.
    if (size > 0) stream.WriteBuffer(data, size);
  });
}

// Asks for a name when there is none and for leave to overwrite an existing
// file, then writes the bitmap file; nothing when either is refused.
void SaveRendered(TBitmap& bitmap, const QString& aFile) {
  QString fileName = aFile;
  if (fileName.isEmpty() && !ExecuteSavePictureDialog(fileName, QString())) return;
  if (fileName.isEmpty()) return;
  // A name chosen in the dialog was asked about there (and its Yes noted):
  // only a name the caller gave is asked about here.
  if (!aFile.isEmpty() && QFileInfo::exists(fileName)) {
    if (!AskYesNoQuestion(QStringLiteral("Overwrite file %1?").arg(fileName))) return;
    // The Yes is for that very file as it is now.
    NoteReplaceConfirmed(fileName);
  }
  // The bitmap is encoded in memory first, so a failure while encoding comes before the target
  // file is touched.
  TMemoryStream image;
  bitmap.SaveToStream(image);
  WriteBytesReplacing(fileName, image.Bytes().constData(), image.Bytes().size());
}

}  // namespace stage_buffer_output_unit

namespace sbo = stage_buffer_output_unit;

// ---- Read-back -------------------------------------------------------------------------

TColor TGLStageBuffer::GetPixelColor(int32_t x, int32_t y) {
  // Black is also the answer without a camera or context and for a pixel outside the viewport, so
  // callers can't tell those cases from a black pixel.
  if (!FCamera || !FRenderingContext) return 0;
  if (x < 0 || y < 0 || x >= FViewPort.Width || y >= FViewPort.Height) return 0;
  // Row 0 of the frame buffer is the bottom one: screen row y is GL row
  // height - 1 - y.
  uint8_t rgb[4] = {0, 0, 0, 0};
  // The activation lasts until the method returns, so the read below goes to this buffer's context
  // and not to whichever was current before.
  sbo::TActivation active(*FRenderingContext);
  FRenderingContext->GL().ReadPixels(x, FViewPort.Height - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  // Red goes into the low byte and blue into the third: red 255, green 128, blue 0 gives
  // 0x000080FF.
  return static_cast<TColor>(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
}

// Reads the raw depth buffer value, not a distance; PixelDepthToDistance turns it into one. The
// result 0 for a bad pixel or a lacking context is the same value that a point on the near plane
// has.
float TGLStageBuffer::GetPixelDepth(int32_t x, int32_t y) {
  if (!FCamera || !FRenderingContext) return 0;
  if (x < 0 || y < 0 || x >= FViewPort.Width || y >= FViewPort.Height) return 0;
  float depth = 0;
  sbo::TActivation active(*FRenderingContext);
  FRenderingContext->GL().ReadPixels(x, FViewPort.Height - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  return depth;
}

// Undoes the perspective depth mapping and gives the distance along the view axis, not along the
// pixel's own ray. With a near plane at 1 and a depth of view of 99 the far plane is at 100: depth
// 0 gives 100 / 100 = 1, depth 1 gives 100 / 1 = 100, and depth 0.5 gives 100 / 50.5, about 1.98.
float TGLStageBuffer::PixelDepthToDistance(float aDepth) {
  if (!FCamera) return 0;
  const float dov = FCamera->CameraStyle() == csOrtho2D ? 2.0f : FCamera->DepthOfView();
  const float np = FCamera->NearPlane();
  const float farPlane = np + dov;
  // With a near plane at 0 this becomes 0 at depth 1, hence the test before the division.
  const float divisor = farPlane - dov * aDepth;
  if (divisor == 0) return 0;
  return np * farPlane / divisor;
}

// Gives the distance from the camera to what the pixel shows, measured along the pixel's ray. The
// depth yields only the part along the view axis, so it is divided by the cosine of the angle
// between that ray and the one through the viewport's centre: an axial distance of 10 seen at 60
// degrees becomes 10 / 0.5 = 20.
float TGLStageBuffer::PixelToDistance(int32_t x, int32_t y) {
  if (!FCamera) return 0;
  const float distance = PixelDepthToDistance(GetPixelDepth(x, y));
  // The window row of the pixel GetPixelDepth read.
  const TVector4f toPixel = ScreenToVector(x, FViewPort.Height - 1 - y);
  const TVector4f toCentre = ScreenToVector(FViewPort.Width / 2, FViewPort.Height / 2);
  const float cosine =
      static_cast<float>(AffineAngleCosine(scene3d_vectors::Affine(toPixel), scene3d_vectors::Affine(toCentre)));
  // Two rays without a usable angle between them fall back to the axial distance rather than
  // dividing by zero or spreading a NaN.
  if (cosine == 0 || !std::isfinite(cosine)) return distance;
  return distance / cosine;
}

// Finds the world point behind a pixel: the same cosine correction as in PixelToDistance, then a
// walk of that length from the camera position along the pixel's ray. Without a camera the answer
// is the origin.
TVector3f TGLStageBuffer::PixelRayToWorld(int32_t x, int32_t y) {
  namespace sv = scene3d_vectors;
  if (!FCamera) return sbo::V3(0, 0, 0);
  const float distance = PixelDepthToDistance(GetPixelDepth(x, y));
  // The ray must have length 1, because it is scaled below by a distance in world units. The row
  // is flipped to match the one GetPixelDepth read.
  const TVector4f ray = sv::Normalized(sv::Hmg(
      ScreenToVector(sbo::V3(static_cast<float>(x), static_cast<float>(FViewPort.Height - 1 - y), 0)), 0));
  const TVector4f centre = sv::Hmg(
      ScreenToVector(sbo::V3(FViewPort.Width * 0.5f, FViewPort.Height * 0.5f, 0)), 0);
  float cosine = static_cast<float>(AffineAngleCosine(sv::Affine(centre), sv::Affine(ray)));
  // A cosine of 1 leaves the axial distance uncorrected.
  if (cosine == 0 || !std::isfinite(cosine)) cosine = 1;
  return sv::Affine(sv::Add(FCameraAbsolutePosition, sv::Scaled(ray, distance / cosine)));
}

// Answers from the driver of this buffer's context, or 0 when there is no context yet.
int32_t TGLStageBuffer::GetLimit(TLimitType limitType) {
  if (!FRenderingContext) return 0;
  sbo::TActivation active(*FRenderingContext);
  TGLExtensionsAndEntryPoints& gl = FRenderingContext->GL();
  // This limit is a pair, width and height, of which the larger is returned. It is asked for as
  // doubles so that a value beyond int32_t can be cut down here.
  if (limitType == limViewportDims) {
    GLdouble dims[2] = {0, 0};
    gl.GetDoublev(GL_MAX_VIEWPORT_DIMS, dims);
    const double larger = std::max(dims[0], dims[1]);
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    // The test comes before the cast because converting a double outside the int32_t range is
    // undefined. Written with a negation, it also catches a NaN.
    if (!(larger < static_cast<double>(kLargest))) return kLargest;
    if (!(larger > 0)) return 0;
    return static_cast<int32_t>(std::nearbyint(larger));
  }
  // GL_MAX_TEXTURE_UNITS belongs to the multitexture extension; a driver without it has the one
  // unit.
  if (limitType == limNbTextureUnits && !gl.ARB_multitexture) return 1;
  // Indexed directly by TLimitType, so the entries must stand in the order of that enumeration. A
  // new limit needs its entry at the same position in both.
  static constexpr GLenum kQuery[] = {
      GL_MAX_CLIP_PLANES,         GL_MAX_EVAL_ORDER,        GL_MAX_LIGHTS,         GL_MAX_LIST_NESTING,
      GL_MAX_MODELVIEW_STACK_DEPTH, GL_MAX_NAME_STACK_DEPTH, GL_MAX_PIXEL_MAP_TABLE, GL_MAX_PROJECTION_STACK_DEPTH,
      GL_MAX_TEXTURE_SIZE,        GL_MAX_TEXTURE_STACK_DEPTH, GL_MAX_VIEWPORT_DIMS, GL_ACCUM_ALPHA_BITS,
      GL_ACCUM_BLUE_BITS,         GL_ACCUM_GREEN_BITS,      GL_ACCUM_RED_BITS,     GL_ALPHA_BITS,
      GL_AUX_BUFFERS,             GL_BLUE_BITS,             GL_GREEN_BITS,         GL_RED_BITS,
      GL_INDEX_BITS,              GL_STEREO,                GL_DOUBLEBUFFER,       GL_SUBPIXEL_BITS,
      GL_DEPTH_BITS,              GL_STENCIL_BITS,          GL_MAX_TEXTURE_UNITS};
  // Checks the number of entries only, not their order, and relies on limNbTextureUnits being the
  // last value.
  static_assert(sizeof(kQuery) / sizeof(kQuery[0]) == limNbTextureUnits + 1);
  // Starts at zero because a query the driver refuses leaves the array as it was, and the limit
  // then reads as 0.
  GLint value[4] = {0, 0, 0, 0};
  gl.GetIntegerv(kQuery[limitType], value);
  return value[0];
}

// ---- Conversions -----------------------------------------------------------------------

TVector3f TGLStageBuffer::ScreenToWorld(const TVector3f& aPoint) {
  if (!FCamera || !FRenderingContext) return aPoint;
  const TMatrix4f combined = FRenderingContext->PipelineTransformation().ViewProjectionMatrix();
  TVector3f result;
  if (!UnprojectFromWindow(aPoint, combined, FViewPort, result)) return aPoint;
  return result;
}

// The result is a position, so W is 1.
TVector4f TGLStageBuffer::ScreenToWorld(const TVector4f& aPoint) {
  return scene3d_vectors::Hmg(ScreenToWorld(scene3d_vectors::Affine(aPoint)), 1);
}

// Takes a screen row counted from the top and flips it: in a viewport 600 high, row 0 becomes
// window Y 600 and row 600 becomes 0. Z is 0, the near end of the depth range.
TVector3f TGLStageBuffer::ScreenToWorld(int32_t screenX, int32_t screenY) {
  return ScreenToWorld(
      sbo::V3(static_cast<float>(screenX), static_cast<float>(FViewPort.Height - screenY), 0));
}

// Calls PrepareProjectionAndCamera for the present viewport before it reads the matrix, which
// needs the context active. The overload for an array skips this and takes the pipeline's matrices
// as they are, so the two can differ after the camera has moved.
TVector3f TGLStageBuffer::WorldToScreen(const TVector3f& aPoint) {
  if (!FCamera || !FRenderingContext) return aPoint;
  sbo::TActivation active(*FRenderingContext);
  PrepareProjectionAndCamera(FViewPort, FRenderDPI, nullptr);
  TVector3f result;
  ProjectToWindow(aPoint, FRenderingContext->PipelineTransformation().ViewProjectionMatrix(), FViewPort, result);
  return result;
}

// Unlike ScreenToWorld, which returns W as 1, this returns W as 0.
TVector4f TGLStageBuffer::WorldToScreen(const TVector4f& aPoint) {
  return scene3d_vectors::Hmg(WorldToScreen(scene3d_vectors::Affine(aPoint)), 0);
}

// Projects the points in place and reads the combined matrix once for all of them. W of each point
// is left alone, and a count of zero or less changes nothing.
void TGLStageBuffer::WorldToScreen(TVector4f* points, int32_t count) {
  if (!FCamera || !FRenderingContext || points == nullptr) return;
  const TMatrix4f combined = FRenderingContext->PipelineTransformation().ViewProjectionMatrix();
  for (int32_t i = 0; i < count; ++i) {
    TVector3f projected;
    ProjectToWindow(scene3d_vectors::Affine(points[i]), combined, FViewPort, projected);
    points[i].X = projected.X;
    points[i].Y = projected.Y;
    points[i].Z = projected.Z;
  }
}

// Gives the vector from the camera to the unprojected point. It isn't normalized, so callers that
// need a direction of length 1 must see to that, as PixelRayToWorld does.
TVector3f TGLStageBuffer::ScreenToVector(const TVector3f& aPoint) {
  if (!FCamera) return aPoint;
  const TVector3f world = ScreenToWorld(aPoint);
  return sbo::V3(world.X - FCameraAbsolutePosition.X, world.Y - FCameraAbsolutePosition.Y,
                 world.Z - FCameraAbsolutePosition.Z);
}

// W is 0 because the result is a direction, which a translation must not move.
TVector4f TGLStageBuffer::ScreenToVector(const TVector4f& aPoint) {
  return scene3d_vectors::Hmg(ScreenToVector(scene3d_vectors::Affine(aPoint)), 0);
}

// Takes y as a window row counted from the bottom and doesn't flip it, unlike the integer form of
// ScreenToWorld. PixelToDistance therefore flips the row itself before calling.
TVector4f TGLStageBuffer::ScreenToVector(int32_t x, int32_t y) {
  return scene3d_vectors::Hmg(ScreenToVector(sbo::V3(static_cast<float>(x), static_cast<float>(y), 0)), 0);
}

// The reverse of ScreenToVector: the camera position is added back and the world point projected.
// Without a camera the vector comes back unchanged.
TVector3f TGLStageBuffer::VectorToScreen(const TVector3f& vectorToCamera) {
  if (!FCamera) return vectorToCamera;
  return WorldToScreen(sbo::V3(FCameraAbsolutePosition.X + vectorToCamera.X,
                               FCameraAbsolutePosition.Y + vectorToCamera.Y,
                               FCameraAbsolutePosition.Z + vectorToCamera.Z));
}

// Maps a pixel to the plane through the camera position that its up and right vectors span, by
// moving from the camera along each of them. A larger screenY moves along the up vector, so rows
// count from the bottom here.
TVector3f TGLStageBuffer::OrthoScreenToWorld(int32_t screenX, int32_t screenY) {
  namespace sv = scene3d_vectors;
  if (!FCamera) return sbo::V3(0, 0, 0);
  const float lens = FCamera->FocalLength() * FCamera->SceneScale();
  const int32_t extent = std::max(FViewPort.Width, FViewPort.Height);
  // World units per pixel. With a focal length of 50, a scene scale of 1, a near plane bias of 1
  // and a longer side of 800 pixels this is 100 / 50 / 800 = 0.0025, so a pixel 400 to the right
  // of the centre lies 1 unit to the right. A zero lens or an empty viewport gives 0, which puts
  // every pixel at the camera position.
  const float f =
      lens == 0 || extent == 0 ? 0.0f : 100.0f * FCamera->NearPlaneBias() / lens / static_cast<float>(extent);
  TVector4f up;
  TVector4f right;
  // A camera with a target looks towards it, so the axes of that view are used in place of the
  // camera's own.
  if (FCamera->TargetObject()) {
    up = FCamera->AbsoluteUpVectorToTarget();
    right = FCamera->AbsoluteRightVectorToTarget();
  } else {
    up = FCamera->AbsoluteUp();
    right = FCamera->AbsoluteRight();
  }
  const float dy = f * static_cast<float>(screenY - FViewPort.Height / 2);
  const float dx = f * static_cast<float>(screenX - FViewPort.Width / 2);
  return sv::Affine(sv::Add(sv::Add(sv::WithW(FCameraAbsolutePosition, 0), sv::Scaled(sv::WithW(up, 0), dy)),
                            sv::Scaled(sv::WithW(right, 0), dx)));
}

// Casts a ray from the camera position through the window point and meets it with the plane. The
// return value must be checked before the point is used, since W is set to 1 on a miss as well.
// Without a camera the point isn't touched at all.
bool TGLStageBuffer::ScreenVectorIntersectWithPlane(const TVector4f& aScreenPoint, const TVector4f& planePoint,
                                                    const TVector4f& planeNormal, TVector4f& intersectPoint) {
  if (!FCamera) return false;
  const TVector4f ray = ScreenToVector(aScreenPoint);
  const bool hit = IntersectRayWithPlane(FCameraAbsolutePosition, ray, planePoint, planeNormal, &intersectPoint);
  intersectPoint.W = 1;
  return hit;
}

// The plane is the one with the given constant z. W ends as 0 here, and in the YZ and XZ forms,
// while the general method leaves it at 1.
bool TGLStageBuffer::ScreenVectorIntersectWithPlaneXY(const TVector4f& aScreenPoint, float z,
                                                      TVector4f& intersectPoint) {
  const bool hit = ScreenVectorIntersectWithPlane(aScreenPoint, sbo::V4(0, 0, z, 1), sbo::V4(0, 0, 1, 0),
                                                  intersectPoint);
  intersectPoint.W = 0;
  return hit;
}

bool TGLStageBuffer::ScreenVectorIntersectWithPlaneYZ(const TVector4f& aScreenPoint, float x,
                                                      TVector4f& intersectPoint) {
  const bool hit = ScreenVectorIntersectWithPlane(aScreenPoint, sbo::V4(x, 0, 0, 1), sbo::V4(1, 0, 0, 0),
                                                  intersectPoint);
  intersectPoint.W = 0;
  return hit;
}

bool TGLStageBuffer::ScreenVectorIntersectWithPlaneXZ(const TVector4f& aScreenPoint, float y,
                                                      TVector4f& intersectPoint) {
  const bool hit = ScreenVectorIntersectWithPlane(aScreenPoint, sbo::V4(0, y, 0, 1), sbo::V4(0, 1, 0, 0),
                                                  intersectPoint);
  intersectPoint.W = 0;
  return hit;
}

// ---- Matrices --------------------------------------------------------------------------

void TGLStageBuffer::PushViewMatrix(const TMatrix4f& newMatrix) {
  if (!FRenderingContext) {
    // A placeholder is pushed even without a context, so that the later PopViewMatrix finds its
    // entry and the calls stay balanced.
    FViewMatrixStack.push_back(IdentityHmgMatrix);
    return;
  }
  sbo::TActivation active(*FRenderingContext);
  TGLTransformation& transformation = FRenderingContext->PipelineTransformation();
  FViewMatrixStack.push_back(transformation.ViewMatrix());
  transformation.SetViewMatrix(newMatrix);
}

void TGLStageBuffer::PopViewMatrix() {
  if (FViewMatrixStack.empty()) RaiseAssertion("Unbalanced PopViewMatrix", sbo::kUnit, __LINE__);
  // Copied before pop_back, which destroys the entry. The entry goes even if there is no context
  // to restore into, which keeps the stack level with the callers' pushes.
  const TMatrix4f saved = FViewMatrixStack.back();
  FViewMatrixStack.pop_back();
  if (!FRenderingContext) return;
  sbo::TActivation active(*FRenderingContext);
  FRenderingContext->PipelineTransformation().SetViewMatrix(saved);
}

// Works as PushViewMatrix does, on a stack of its own, so view and projection pushes may be
// interleaved freely.
void TGLStageBuffer::PushProjectionMatrix(const TMatrix4f& newMatrix) {
  if (!FRenderingContext) {
    FProjectionMatrixStack.push_back(IdentityHmgMatrix);
    return;
  }
  sbo::TActivation active(*FRenderingContext);
  TGLTransformation& transformation = FRenderingContext->PipelineTransformation();
  FProjectionMatrixStack.push_back(transformation.ProjectionMatrix());
  transformation.SetProjectionMatrix(newMatrix);
}

// Restores the matrix saved by the latest PushProjectionMatrix; without a context only the entry
// is removed.
void TGLStageBuffer::PopProjectionMatrix() {
  if (FProjectionMatrixStack.empty()) RaiseAssertion("Unbalanced PopProjectionMatrix", sbo::kUnit, __LINE__);
  const TMatrix4f saved = FProjectionMatrixStack.back();
  FProjectionMatrixStack.pop_back();
  if (!FRenderingContext) return;
  sbo::TActivation active(*FRenderingContext);
  FRenderingContext->PipelineTransformation().SetProjectionMatrix(saved);
}

// Like the two getters below, answers with the identity while there is no context.
TMatrix4f TGLStageBuffer::ProjectionMatrix() {
  return FRenderingContext ? FRenderingContext->PipelineTransformation().ProjectionMatrix() : IdentityHmgMatrix;
}

TMatrix4f TGLStageBuffer::ViewMatrix() {
  return FRenderingContext ? FRenderingContext->PipelineTransformation().ViewMatrix() : IdentityHmgMatrix;
}

TMatrix4f TGLStageBuffer::ModelMatrix() {
  return FRenderingContext ? FRenderingContext->PipelineTransformation().ModelMatrix() : IdentityHmgMatrix;
}

// ---- Output ----------------------------------------------------------------------------

void TGLStageBuffer::RenderToBitmap(TBitmap* aBitmap, int32_t dpi) {
  if (FRendering) RaiseAssertion("Already rendering", sbo::kUnit, __LINE__);
  if (aBitmap == nullptr || aBitmap->Empty()) return;
  const int32_t width = aBitmap->Width();
  const int32_t height = aBitmap->Height();
  // The factors are widened before multiplying: 30000 by 30000 pixels take 3,600,000,000 bytes,
  // more than an int32_t holds.
  std::vector<uint8_t> frame(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  {
    TGLContext* made = GLContextManager()->CreateContext();
    if (made == nullptr) throw std::runtime_error("Failed to create RenderingContext.");
    std::unique_ptr<TGLContext> temporary(made);

    // The buffer's own context is set aside while the temporary one renders,
    // and is back in place, with Rendering cleared, on every exit.
    struct TRestore {
      TGLStageBuffer& buffer;
      std::unique_ptr<TGLContext> aside;
      bool savedRendering;
      ~TRestore() {
        // A swap rather than a move, so that the temporary context ends up in aside and lives
        // until the buffer has its own one back.
        std::swap(buffer.FRenderingContext, aside);
        buffer.FRendering = savedRendering;
        // aside now holds the temporary context, freed here.
      }
    } restore{*this, std::move(FRenderingContext), FRendering};
    // Set only once the restoring object exists, so an exception from here on can't leave the
    // buffer marked as rendering.
    FRendering = true;
    FRenderingContext = std::move(temporary);

    // The buffer's own settings come first; the options, colour bits and antialiasing below then
    // replace them for the memory context. All of it must precede CreateMemoryContext.
    ApplyBufferSettingsToContext();
    TGLContext& rc = *FRenderingContext;
    rc.SetOptions(TGLRCOptions{});
    rc.SetColorBits(std::max(PixelFormatToBitCount(aBitmap->PixelFormat()), 8));
    rc.SetAntiAliasing(aaNone);
    rc.CreateMemoryContext(nullptr, width, height, 1);

    {
      sbo::TActivation active(rc);
      // Remembered so that a pass that throws halfway can be unwound to this depth of the
      // transformation stack.
      const int32_t stackPos = rc.PipelineTransformation().StackPos();
      try {
        TGLStateCache& states = rc.GLStates();
        SetupGLDefaults();
        states.SetColorClearValue(WinColorToColorVector(FBackgroundColor, 1));
        const TRectangle area{0, 0, width, height};
        states.SetViewPort(TVector4i{{{0, 0, width, height}}});
        ClearBuffers();
        // A dpi of 0 asks for the screen's resolution.
        FRenderDPI = dpi != 0 ? dpi : GetScreenPixelsPerInch();
        DoRenderPass(area, FRenderDPI, dsPrinting, nullptr);
        // Waits until the driver has completed the drawing before the pixels are fetched.
        rc.GL().Finish();
        rc.GL().ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
      } catch (...) {
        while (rc.PipelineTransformation().StackPos() > stackPos) rc.PipelineTransformation().Pop();
        throw;
      }
    }
  }

  // The frame's first row is the bottom one; the bitmap's is the top one.
  const TPixelFormat format = aBitmap->PixelFormat();
  // These formats are filled in place, pfDevice as 4 bytes per pixel. Any other is switched to 32
  // bits for the copy and set back afterwards.
  const bool direct = format == pf24bit || format == pf32bit || format == pfDevice;
  if (!direct) aBitmap->SetPixelFormat(pf32bit);
  // Asked for after the switch above, so it describes the rows as they are now laid out.
  const int bytesPerPixel = aBitmap->PixelFormat() == pf24bit ? 3 : 4;
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* line = aBitmap->ScanLine(row);
    // Flips the rows: with a height of 3, bitmap row 0 takes frame row 2 and row 2 takes frame row
    // 0.
    const uint8_t* source = frame.data() + static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width) * 4;
    for (int32_t x = 0; x < width; ++x) {
      // The frame holds red, green, blue, alpha, the bitmap blue, green, red; so bytes 0 and 2
      // change places.
      line[x * bytesPerPixel + 0] = source[x * 4 + 2];
      line[x * bytesPerPixel + 1] = source[x * 4 + 1];
      line[x * bytesPerPixel + 2] = source[x * 4 + 0];
      // The frame's alpha is not carried over; the fourth byte is set to 0.
      if (bytesPerPixel == 4) line[x * bytesPerPixel + 3] = 0;
    }
  }
  if (!direct) aBitmap->SetPixelFormat(format);
  // Raised after the inner block has closed, so a handler finds the buffer's own context in place
  // and Rendering no longer set by this call.
  RaiseOwnerEvent(AfterRender);
}

// Renders at the viewport's size; the file question comes only after rendering, so a refusal
// discards a finished bitmap.
void TGLStageBuffer::RenderToFile(const QString& aFile, int32_t dpi) {
  if (FRendering) RaiseAssertion("Already rendering", sbo::kUnit, __LINE__);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(FViewPort.Width, FViewPort.Height);
  RenderToBitmap(&bitmap, dpi);
  sbo::SaveRendered(bitmap, aFile);
}

void TGLStageBuffer::RenderToFile(const QString& aFile, int32_t bmpWidth, int32_t bmpHeight) {
  if (FRendering) RaiseAssertion("Already rendering", sbo::kUnit, __LINE__);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(bmpWidth, bmpHeight);
  // Scales the resolution with the width, so that things sized by dpi keep their proportion to the
  // picture: 1600 pixels for a viewport of 800 at 96 dpi give 192. The product is formed in 64
  // bits, and an empty viewport counts as 1 wide to avoid dividing by zero.
  const int64_t scaled = static_cast<int64_t>(bmpWidth) * GetScreenPixelsPerInch() / std::max(FViewPort.Width, 1);
  // The lower bound is 1 because RenderToBitmap takes 0 as a request for the screen's resolution.
  const int32_t dpi = static_cast<int32_t>(std::clamp<int64_t>(scaled, 1, std::numeric_limits<int32_t>::max()));
  RenderToBitmap(&bitmap, dpi);
  sbo::SaveRendered(bitmap, aFile);
}

// Reads the pixels already in the frame buffer and renders nothing. The caller owns the image.
// Without a context, or a camera within a scene, it has the viewport's size but no pixels are read
// into it.
TGLImage* TGLStageBuffer::CreateSnapShot() {
  auto image = std::make_unique<TGLImage>();
  image->SetWidth(FViewPort.Width);
  image->SetHeight(FViewPort.Height);
  if (FCamera && FCamera->Scene() && FRenderingContext) {
    sbo::TActivation active(*FRenderingContext);
    TRect area;
    area.Right = FViewPort.Width;
    area.Bottom = FViewPort.Height;
    image->ReadPixels(area);
  }
  return image.release();
}

// The intermediate image is freed here; the bitmap passes to the caller.
TBitmap* TGLStageBuffer::CreateSnapShotBitmap() {
  std::unique_ptr<TGLImage> image(CreateSnapShot());
  return image->Create32BitsBitmap().release();
}

void TGLStageBuffer::CopyToTexture(TGLTexture* aTexture) {
  CopyToTexture(aTexture, 0, 0, FViewPort.Width, FViewPort.Height, 0, 0, 0);
}

// Copies a part of the frame buffer into the texture without a detour through main memory. A
// glCubeFace of 0 means a plain texture, any other value names the cube map face to fill. The
// texture's image is replaced by a blank one if it is of another class, so its former content is
// lost.
void TGLStageBuffer::CopyToTexture(TGLTexture* aTexture, int32_t xSrc, int32_t ySrc, int32_t aWidth,
                                   int32_t aHeight, int32_t xDest, int32_t yDest, GLenum glCubeFace) {
  if (!FRenderingContext || aTexture == nullptr) return;
  sbo::TActivation active(*FRenderingContext);
  if (aTexture->ImageClassName() != QStringLiteral("TGLBlankImage"))
    aTexture->SetImageClassName(QStringLiteral("TGLBlankImage"));
  auto* blank = dynamic_cast<TGLBlankImage*>(aTexture->Image());
  if (blank == nullptr) return;
  // Each property is set only where it differs, so repeated copies of the same size leave the
  // image alone.
  if (blank->GetWidth() != aWidth) blank->SetWidth(aWidth);
  if (blank->GetHeight() != aHeight) blank->SetHeight(aHeight);
  if (blank->GetDepth() != 0) blank->SetDepth(0);
  if (blank->CubeMap() != (glCubeFace != 0)) blank->SetCubeMap(glCubeFace != 0);
  // Fetched after the image has its size and kind, since the copy below writes into storage that
  // must already exist.
  const GLuint name = aTexture->Handle();
  const TGLTextureTarget target = blank->NativeTextureTarget();
  TGLStateCache& states = FRenderingContext->GLStates();
  // CopyTexSubImage2D acts on the texture bound to the active unit, so unit 0 is made active and
  // the texture bound first.
  states.SetActiveTexture(0);
  states.SetTextureBinding(0, target, name);
  // A cube map is bound as a whole but written one face at a time, so the copy target differs from
  // the binding target.
  const GLenum glTarget = glCubeFace != 0 ? glCubeFace : TextureTargetToGLEnum(target);
  FRenderingContext->GL().CopyTexSubImage2D(glTarget, 0, xDest, yDest, xSrc, ySrc, aWidth, aHeight);
}

// Writes the frame as bare floats, four per pixel, bottom row first and without any header, so a
// reader must know the size. A frame of 640 by 480 takes 640 * 480 * 16 = 4,915,200 bytes.
void TGLStageBuffer::SaveAsFloatToFile(const QString& aFileName) {
  if (!FCamera || !FCamera->Scene() || !FRenderingContext) return;
  std::vector<float> pixels(static_cast<size_t>(FViewPort.Width) * static_cast<size_t>(FViewPort.Height) * 4);
  {
    sbo::TActivation active(*FRenderingContext);
    TGLExtensionsAndEntryPoints& gl = FRenderingContext->GL();
    gl.ReadPixels(0, 0, FViewPort.Width, FViewPort.Height, GL_RGBA, GL_FLOAT, pixels.data());
    gl.CheckError();
    // Frame buffer 0 is the context's default one. When its alpha is flagged as hidden, the values
    // read for it are replaced by 1, fully opaque.
    if (FRenderingContext->DefaultAlphaHidden() && FRenderingContext->GLStates().ReadFrameBuffer() == 0)
      for (size_t alpha = 3; alpha < pixels.size(); alpha += 4) pixels[alpha] = 1.0f;
  }
  sbo::WriteBytesReplacing(aFileName, reinterpret_cast<const char*>(pixels.data()),
                           static_cast<int64_t>(pixels.size() * sizeof(float)));
}

// The context stays active for the whole call, including the time a modal window is open.
void TGLStageBuffer::ShowInfo(bool modal) {
  if (!FRenderingContext) return;
  sbo::TActivation active(*FRenderingContext);
  TGLBaseSceneObject::ShowSceneInformation(this, modal);
}
