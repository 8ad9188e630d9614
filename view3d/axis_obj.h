#pragma once
// The axes of the 3D window: three arrows with their titles around the box
// of the interpolation range, and along each arrow major ticks labelled with
// whole metres and unlabelled minor ticks between them.
//
// The arrows, titles and the three line objects XGLLines1, ZGLLines1 and
// YGLLines1 are the window's fixed objects, handed over with the window's
// frame in a TAxisScene: TAxisObj only sizes and places them (each line
// object becomes the first major tick of its axis). What it creates goes
// below DummyCube1, tagged 3: one label per major tick and, per
// axis, one line object in segment mode that draws all the other ticks (one
// object per tick would be hundreds of scene objects and costs the frame rate
// dearly). It holds those objects through weak links, so a scene emptied
// under it (the window closing) leaves it with nothing to touch.
//
// Axis names: scene x runs against the user's X (world X), scene z along the
// user's Y (world Z), scene y is the elevation.
//
// Threads: user-interface thread only.

#include "engine3d/vector_types.h"
#include "platform/ui/component.h"
#include "view3d/volume_grid.h"

#include <cstdint>
#include <vector>

class TGLArrowLine;
class TGLDummyCube;
class TGLLines;
class TGLSpaceText;

// ---- the tick rules (no scene needed) --------------------------------------------------------

// The size unit of an axis's labels from the absolute coordinates (a, b) of
// its two ends: K x 4/3 when both lie strictly between 0 and 9, else K x 8/3
// when both lie strictly between -9 and 90, else K x 4.
float AxisLabelSize(float a, float b, float kGlScale);
// Minor gaps per major interval for a step of whole metres.
int32_t MinorTickCount(int32_t step);
// The first labelled value at or below a coordinate: trunc(a) above 0,
// trunc(a) - 1 otherwise.
int32_t FirstTickValue(float a);

// A map from metres on one axis to scene units: (v - Origin) x Scale.
struct TAxisScale {
  float Origin = 0, Scale = 1;
  float operator()(float metres) const { return (metres - Origin) * Scale; }
};

// One axis's ticks in scene units along it.
struct TAxisTicks {
  int32_t Length = 0;  // L: the axis's whole metres plus 2
  int32_t Step = 1;    // metres between major ticks
  int32_t Minor = 1;   // minor gaps per major interval
  std::vector<int32_t> Values;  // the major ticks' labels
  std::vector<float> Major;     // their scene positions
  std::vector<float> MinorAt;   // the minor ticks' scene positions
};

// The rules shared by the three axes. A horizontal axis has
// stepDivisor 12, no depth correction (1) and L div step ticks; the depth
// axis stepDivisor 20, its depth correction and one tick more.
struct TAxisTickRule {
  int32_t StepDivisor = 12;
  float StepCorrection = 1;
  bool ClosingTick = false;
  // The shortest step (metres) that keeps the labels apart on the screen; a
  // shorter one becomes the next 1, 2 or 5 times a power of ten at or above
  // it (fewer ticks rather than overlapping labels).
  float MinStepMetres = 0;
};
// The next 1, 2 or 5 times a power of ten at or above metres (at least 1).
int32_t RoundStepUp(float metres);
// The labels' size as drawn (scene units): the rule's size, but never more
// than 0.04 of the cube's edge (along which every axis of the box is drawn),
// so labels stay a readable part of their axis however long it is and
// however large its coordinates.
float LegibleLabelSize(float labelSize, float cubeSize);
// The room a label of the values from first to last needs along its axis
// (scene units): its larger side, a digit 0.6 of its height wide, and a
// quarter of that between neighbours.
float LabelRoom(int32_t first, int32_t last, float width, float height);
// extentMetres: the axis's length in metres; begin: the world coordinate the
// values start from; labelSize: the axis's label size unit.
TAxisTicks LayAxisTicks(float extentMetres, float begin, float labelSize, const TAxisScale& toScene,
                        const TAxisTickRule& rule);

// An arrow's shaft and heads for the size unit: radii from kGlScale, head
// heights times the arrow's own scale along its axis.
void SizeAxisArrow(TGLArrowLine& arrow, float kGlScale, float ownScale);

// ---- the axes object ------------------------------------------------------------------------

// What the axes are built on: the window's fixed objects they size and place
// (DummyCube1 holds what they make), and the window's frame and sizes when
// they are made.
struct TAxisScene {
  TGLDummyCube* DummyCube1 = nullptr;
  TGLArrowLine* XArrow = nullptr;
  TGLArrowLine* YArrow = nullptr;
  TGLArrowLine* ZArrow = nullptr;
  TGLSpaceText* TxtX = nullptr;
  TGLSpaceText* TxtY = nullptr;
  TGLSpaceText* TxtZ = nullptr;
  TGLLines* XGLLines1 = nullptr;
  TGLLines* ZGLLines1 = nullptr;
  TGLLines* YGLLines1 = nullptr;
  TSceneFrame Frame;
  // Size unit of the arrows and texts (the window's KGlScale).
  float KGlScale = 0;
  // The box's bottom (metres) and the depth axis's step correction.
  float Ymin = 0, CorrectScaleCubeY = 1;
};

// A tick line in DummyCube1's frame.
struct TAxisSegment {
  TVector3f From{}, To{};
};

class TAxisObj : public TComponent {
public:
  // Stores the box (scene units); builds nothing yet.
  TAxisObj(const TAxisScene& scene, float xBegin, float xEnd, float yBegin, float yEnd, float zBegin, float zEnd);
  // Destroy.
  ~TAxisObj() override;
  TAxisObj(const TAxisObj&) = delete;
  TAxisObj& operator=(const TAxisObj&) = delete;

  // Sizes and places the arrows and titles, then builds the ticks.
  void CreateAxisObj();
  // Shows or hides every tick line and label, the reused line objects among
  // them.
  void SetVisible(bool visible);
  // Frees every child of DummyCube1 tagged 3 (the last first) and clears the
  // counts.
  void Destroy();

  float Xbegin, Xend, Ybegin, Yend, Zbegin, Zend;
  // Major ticks of the three axes in order (scene z, scene x, depth), with
  // their labels at the same index; minor ticks.
  std::vector<TAxisSegment> AxisLines;
  std::vector<TGLSpaceText*> AxisDistances;
  // The label of the same index is shown (false: it would cover another).
  std::vector<bool> LabelShown;
  std::vector<TAxisSegment> AxisAddLines;
  // The segment-mode line object of each axis that draws all its ticks but the
  // first (none when the axis has a single tick).
  std::vector<TGLLines*> TickLines;
  // The axes' ticks as laid out (scene z, scene x, depth).
  TAxisTicks TicksZ, TicksX, TicksY;
  int32_t DummyCube_AxisObjNumStart = 0, DummyCube_AxisObjNumStop = 0;
  int32_t CountAxisObj() const { return static_cast<int32_t>(AxisLines.size()); }
  int32_t CountAddAxisObj() const { return static_cast<int32_t>(AxisAddLines.size()); }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // One axis as laid out: its tick lines, label places and label scale.
  struct TAxisLayout {
    std::vector<TAxisSegment> Major, Minor;
    std::vector<TVector3f> LabelAt;
    TVector3f LabelScale{};
  };
  void PlaceArrowsAndTitles();
  // The first tick on the window's line object, the rest in one new
  // segment-mode line object, a label per major tick copied from title.
  void BuildAxis(const TAxisTicks& ticks, const TAxisLayout& layout, TGLLines& firstTick, TGLSpaceText& title);
  void Watch(TComponent* created);

  const TAxisScene scene_;
  // The labels shown so far: where (absolute) and how far they reach.
  struct TShownLabel {
    TVector4f At{};
    float Reach = 0;
  };
  std::vector<TShownLabel> shownLabels_;
};
