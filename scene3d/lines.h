#pragma once
// Line objects:
//
//   TGLLineBase    the line style every line-drawing object shares (colour,
//                  stipple pattern, width, antialiasing)
//   TGLLinesNode   a node with a colour of its own
//   TGLLinesNodes  the node list of a lines object
//   TGLNodedLines  a node list and markers drawn at the nodes
//   TGLLines       a polyline, segments, a loop or a curve through the nodes
//                  (cubic spline, Bezier through GL evaluators, NURBS
//                  through GLU)
//
// Lines are immaterial: their colour comes from LineColor or the node
// colours. A node takes the lines' NodeColor when it is made and follows it
// until it is given a colour of its own.
//
// Threads: user-interface thread only; drawing with the scene's context
// current.

#include "engine3d/color.h"
#include "engine3d/coordinates.h"
#include "engine3d/number_lists.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_types.h"
#include "platform/ui/enum_set.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/line_spline_mode.h"
#include "scene3d/nodes.h"

#include <cstdint>
#include <memory>

class TGLNodedLines;

class TGLLineBase : public TGLImmaterialSceneObject {
public:
  explicit TGLLineBase(TComponent* AOwner);
  ~TGLLineBase() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // A change of the line colour rebuilds the list.
  void NotifyChange(TObject* Sender) override;
  // From another line object its colour, pattern, width and antialiasing,
  // then the scene-object assignment.
  void Assign(TObject* Source) override;

  TGLColor* LineColor() const { return FLineColor.get(); }
  void SetLineColor(TGLColor* Value);
  uint16_t LinePattern() const { return FLinePattern; }
  void SetLinePattern(uint16_t Value);
  float LineWidth() const { return FLineWidth; }
  void SetLineWidth(float Value);
  bool AntiAliased() const { return FAntiAliased; }
  void SetAntiAliased(bool Value);

  // Lighting off, the stipple, smoothing, width and colour of the line
  // style, blending on where the pattern, smoothing or alpha needs it. A
  // width of 0 or less (which GL refuses) draws 1 pixel wide.
  void ApplyLineStyle(TRenderContextInfo& rci);

private:
  std::unique_ptr<TGLColor> FLineColor;
  uint16_t FLinePattern = 0xFFFF;
  float FLineWidth = 1;
  bool FAntiAliased = false;
};

class TGLLinesNode : public TGLNode {
public:
  // Coloured as its lines' NodeColor (blue outside a lines object).
  explicit TGLLinesNode(TCollection* ACollection);
  ~TGLLinesNode() override;
  static const TCollectionItemClass& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // From another lines node its colour, then the node assignment.
  void Assign(TPersistent* Source) override;

  TGLColor* Color() const { return FColor.get(); }
  void SetColor(TGLColor* Value);
  // Whether the colour differs from the owning lines' NodeColor (what a
  // scene file stores).
  bool StoredColor() const;

private:
  TGLNodedLines* Lines() const;

  std::unique_ptr<TGLColor> FColor;
};

class TGLLinesNodes : public TGLNodes {
public:
  explicit TGLLinesNodes(TObject* AOwner, const TCollectionItemClass* AItemClass = nullptr);
  static const TGLNodesClass& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  const TGLNodesClass& NodesClass() const override { return StaticClass(); }

  TGLLinesNode* Items(int Index) const { return static_cast<TGLLinesNode*>(TGLNodes::Items(Index)); }
  // Rebuilds the owning scene object's list.
  void NotifyChange() override;
};

enum TLineNodesAspect : uint8_t { lnaInvisible, lnaAxes, lnaCube, lnaDodecahedron };

class TGLNodedLines : public TGLLineBase {
public:
  explicit TGLNodedLines(TComponent* AOwner);
  ~TGLNodedLines() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another noded line its nodes, aspect, node colour and size, then the
  // line-style assignment.
  void Assign(TObject* Source) override;
  // The largest absolute node coordinate on each axis.
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // The node colour read from a file is the one nodes follow from now on.
  void Loaded() override;

  TGLLinesNodes* Nodes() const { return FNodes.get(); }
  void SetNodes(TGLLinesNodes* Value);
  TLineNodesAspect NodesAspect() const { return FNodesAspect; }
  void SetNodesAspect(TLineNodesAspect Value);
  TGLColor* NodeColor() const { return FNodeColor.get(); }
  void SetNodeColor(TGLColor* Value);
  // Values of 0 or less become 1.
  float NodeSize() const { return FNodeSize; }
  void SetNodeSize(float Value);

  // A node at the end; a null coordinates object leaves it at the origin.
  void AddNode(const TGLCustomCoordinates* Coords);
  void AddNode(float X, float Y, float Z);
  void AddNode(const TVector4f& Value);
  void AddNode(const TVector3f& Value);

  // Nodes that still carry the previous node colour take the new one.
  void RefreshDefaultNodeColors();
  // The marker of the node aspect at (x, y, z): axes, an edge cube or a
  // dodecahedron in the colour, NodeSize across.
  void RenderNodeMarker(TRenderContextInfo& rci, const TVector4f& colour, float x, float y, float z);

private:
  std::unique_ptr<TGLColor> FNodeColor;
  std::unique_ptr<TGLLinesNodes> FNodes;
  TLineNodesAspect FNodesAspect = lnaAxes;
  float FNodeSize = 1;
  TVector4f FOldNodeColor{{{0, 0, 1, 1}}};
};

enum TLinesOption : uint8_t { loUseNodeColorForLines, loColorLogicXor };
using TLinesOptions = TEnumSet<TLinesOption>;

class TGLLines : public TGLNodedLines {
public:
  explicit TGLLines(TComponent* AOwner);
  ~TGLLines() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From other lines the division, spline mode and options, then the noded
  // assignment.
  void Assign(TObject* Source) override;
  // Nothing with fewer than two nodes; else the line style, the line as the
  // spline mode draws it, then the node markers.
  void BuildList(TRenderContextInfo& rci) override;

  // Values of 0 or less become 1.
  int32_t Division() const { return FDivision; }
  void SetDivision(int32_t Value);
  TLineSplineMode SplineMode() const { return FSplineMode; }
  void SetSplineMode(TLineSplineMode Value);
  TLinesOptions Options() const { return FOptions; }
  void SetOptions(TLinesOptions Value);
  int32_t NURBSOrder() const { return FNURBSOrder; }
  void SetNURBSOrder(int32_t Value);
  float NURBSTolerance() const { return FNURBSTolerance; }
  void SetNURBSTolerance(float Value);
  TSingleList* NURBSKnots() const { return FNURBSKnots.get(); }

private:
  void DrawNURBSCurve(float* positions);

  int32_t FDivision = 10;
  TLineSplineMode FSplineMode = lsmLines;
  TLinesOptions FOptions;
  int32_t FNURBSOrder = 0;
  float FNURBSTolerance = 50;
  std::unique_ptr<TSingleList> FNURBSKnots;
};
