#pragma once
// Sampled axes and what is drawn from them:
//
//   TGLSamplingScale  the sampling of one axis: range Min .. Max, the lattice
//                     Origin + n * Step
//   TGLXYZGrid        grid lines on up to three axes, one line strip per
//                     pair of lattice values of the other two axes
//   TGLHeightField    z = f(x, y) sampled on the lattice of two scales and
//                     drawn as lit triangle strips
//
// Each loop over a scale adds the step to a single-precision running value
// and ends when the value passes the (adjusted) maximum, or when adding the
// step no longer changes it (a step below the value's precision).
//
// Threads: user-interface thread only; drawing with the scene's context
// current.

#include "engine3d/base_classes.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_types.h"
#include "platform/ui/enum_set.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/lines.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TGLSamplingScale : public TGLUpdateAbleObject {
public:
  using TGLUpdateAbleObject::TGLUpdateAbleObject;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // From another scale the four values, then NotifyChange; else the
  // inherited assignment.
  void Assign(TPersistent* Source) override;

  // Every setter notifies, whether the value changed or not.
  float Min() const { return FMin; }
  // Max follows a new Min above it.
  void SetMin(float Value);
  float Max() const { return FMax; }
  // Min follows a new Max below it.
  void SetMax(float Value);
  float Origin() const { return FOrigin; }
  void SetOrigin(float Value);
  float Step() const { return FStep; }
  // Values of 0 or less become 1.
  void SetStep(float Value);

  // The lattice value Origin + n * Step at or just above Min (Min itself
  // when Origin is Min).
  float StepBase() const;
  // (Max - Min) / Step + 0.5 rounded half to even.
  int32_t MaxStepCount() const;
  // Max differs from Min.
  bool IsValid() const;
  // step := Step; with sampling base := StepBase and max := Max widened by
  // (Max - base) / step * 1e-6 so that the last lattice value survives
  // rounding; without, base and max are Origin (one value).
  void SetBaseStepMaxToVars(float& base, float& step, float& max, bool samplingEnabled) const;

  // The single-precision values base, base + step, ... up to max, ending
  // early where adding the step no longer advances the value.
  static std::vector<float> SteppedValues(float base, float step, float max);
  // How many values SteppedValues gives at most, without stepping: 0 when
  // max is below base, else (max - base) / step + 1 rounded down.
  static long double SteppedValueCount(float base, float step, float max);

private:
  float FMin = 0;
  float FMax = 0;
  float FOrigin = 0;
  float FStep = 0.1f;
};

enum TXYZGridPart : uint8_t { gpX, gpY, gpZ };
using TXYZGridParts = TEnumSet<TXYZGridPart>;
enum TXYZGridLinesStyle : uint8_t { glsLine, glsSegments };

class TGLXYZGrid : public TGLLineBase {
public:
  explicit TGLXYZGrid(TComponent* AOwner);
  ~TGLXYZGrid() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // A change of one of the scales is a structure change.
  void NotifyChange(TObject* Sender) override;
  // From another grid its scales, Parts and LinesStyle; then the line
  // assignment.
  void Assign(TObject* Source) override;
  // The line style, then per part one GL_LINE_STRIP per pair of values of
  // the other two axes: through the lattice values of its own axis
  // (glsSegments) or from its Min to its Max (glsLine). An axis outside
  // Parts contributes its Origin alone.
  void BuildList(TRenderContextInfo& rci) override;
  // The scale with more values than one axis may have, or, when the strips
  // together have more vertices than one object may send, the scale with
  // the most values.
  QString OversizedProperty() const override;

  TGLSamplingScale* XSamplingScale() const { return FXSamplingScale.get(); }
  void SetXSamplingScale(TGLSamplingScale* Value) { FXSamplingScale->Assign(Value); }
  TGLSamplingScale* YSamplingScale() const { return FYSamplingScale.get(); }
  void SetYSamplingScale(TGLSamplingScale* Value) { FYSamplingScale->Assign(Value); }
  TGLSamplingScale* ZSamplingScale() const { return FZSamplingScale.get(); }
  void SetZSamplingScale(TGLSamplingScale* Value) { FZSamplingScale->Assign(Value); }
  TXYZGridParts Parts() const { return FParts; }
  void SetParts(TXYZGridParts Value);
  TXYZGridLinesStyle LinesStyle() const { return FLinesStyle; }
  void SetLinesStyle(TXYZGridLinesStyle Value);
  // Sets AntiAliased; there is nothing to read back.
  void SetLinesSmoothing(bool Value) { SetAntiAliased(Value); }

private:
  std::unique_ptr<TGLSamplingScale> FXSamplingScale, FYSamplingScale, FZSamplingScale;
  TXYZGridParts FParts{gpX, gpY};
  TXYZGridLinesStyle FLinesStyle = glsSegments;
};

enum THeightFieldOption : uint8_t { hfoTextureCoordinates, hfoTwoSided };
using THeightFieldOptions = TEnumSet<THeightFieldOption>;
enum THeightFieldColorMode : uint8_t { hfcmNone, hfcmEmission, hfcmAmbient, hfcmDiffuse, hfcmAmbientAndDiffuse };

// z, colour and texture point of the sample at (x, y); the texture point
// comes preset to (x, y).
using THeightFieldGetHeightEvent =
    std::function<void(float x, float y, float& z, TVector4f& color, TTexPoint& texPoint)>;
using THeightFieldGetHeight2Event =
    std::function<void(TObject* Sender, float x, float y, float& z, TVector4f& color, TTexPoint& texPoint)>;

class TGLHeightField : public TGLStageObject {
public:
  explicit TGLHeightField(TComponent* AOwner);
  ~TGLHeightField() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // A change of one of the scales is a structure change.
  void NotifyChange(TObject* Sender) override;
  // From another height field its scales, OnGetHeight, Options and
  // ColorMode; then the inherited assignment.
  void Assign(TObject* Source) override;
  // Nothing unless both scales are valid. Rows of samples along X for the
  // lattice values of Y; one triangle strip between each pair of rows, each
  // point with its normal, its colour (with a colour mode) and texture point
  // (with hfoTextureCoordinates). The row buffers are sized from the values
  // the loop actually takes and freed on every exit.
  void BuildList(TRenderContextInfo& rci) override;
  // The scale with more values than one axis may have, or, when the rows
  // together have more points than one object may send, the scale with the
  // most values.
  QString OversizedProperty() const override;

  // The built-in surface: s = x^2 + y^2, z = cos(12 s) / (2 (6.28 s + 1)),
  // light grey; the texture point is left as it is.
  static void DefaultHeight(float x, float y, float& z, TVector4f& color, TTexPoint& texPoint);

  const THeightFieldGetHeightEvent& OnGetHeight() const { return FOnGetHeight; }
  void SetOnGetHeight(THeightFieldGetHeightEvent Value);
  const THeightFieldGetHeight2Event& OnGetHeight2() const { return FOnGetHeight2; }
  void SetOnGetHeight2(THeightFieldGetHeight2Event Value);
  TGLSamplingScale* XSamplingScale() const { return FXSamplingScale.get(); }
  void SetXSamplingScale(TGLSamplingScale* Value) { FXSamplingScale->Assign(Value); }
  TGLSamplingScale* YSamplingScale() const { return FYSamplingScale.get(); }
  void SetYSamplingScale(TGLSamplingScale* Value) { FYSamplingScale->Assign(Value); }
  THeightFieldOptions Options() const { return FOptions; }
  void SetOptions(THeightFieldOptions Value);
  THeightFieldColorMode ColorMode() const { return FColorMode; }
  void SetColorMode(THeightFieldColorMode Value);
  // Triangles of the last build.
  int32_t TriangleCount() const { return FTriangleCount; }

private:
  THeightFieldGetHeightEvent FOnGetHeight;
  THeightFieldGetHeight2Event FOnGetHeight2;
  std::unique_ptr<TGLSamplingScale> FXSamplingScale, FYSamplingScale;
  THeightFieldOptions FOptions{hfoTwoSided};
  int32_t FTriangleCount = 0;
  THeightFieldColorMode FColorMode = hfcmNone;
};

// Registers the height field and the grid by name and declares what scene
// files store of them and of the sampling scale. Runs once; later calls do
// nothing.
void GraphUnitInitialization();
