// The 3D window's fixed scene: the stage, the camera and the light, the two
// containers, and below DummyCube1 the clipping object, the axis texts and
// arrows, the marker template, the base plane, the six boundary grids and the
// three line objects of the axes. The window's start sizes and places them;
// everything else it adds below DummyCube1 goes when it closes.

#include "engine3d/color.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/graph.h"
#include "scene3d/light_source.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "scene3d/space_text.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "view3d/gl3d_form.h"

namespace {

// Components run from 0 to 1; a is the opacity.
struct TRgba {
  float r, g, b, a;
};

void SetColour(TGLColor& colour, const TRgba& c) { colour.SetColor(c.r, c.g, c.b, c.a); }

// Ambient, diffuse, and emission and specular alike, on both faces.
void SetLetterMaterial(TGLMaterial& m, const TRgba& ambient, const TRgba& diffuse, const TRgba& shine,
                       bool backShines = true) {
  // With backShines false the back face still gets its ambient and diffuse colours, but its
  // emission and specular colours stay as the material had them.
  for (TGLFaceProperties* face : {&m.FrontProperties(), &m.BackProperties()}) {
    SetColour(face->Ambient(), ambient);
    SetColour(face->Diffuse(), diffuse);
    const bool shines = face == &m.FrontProperties() || backShines;
    if (shines) {
      SetColour(face->Emission(), shine);
      SetColour(face->Specular(), shine);
    }
  }
  // The whole option set is replaced. Lighting is off for these materials, so the letters and
  // arrows keep their colour however they are turned to the light.
  m.SetMaterialOptions(TMaterialOptions{moNoLighting});
}

// The two relations are separate: owner is the component that owns the object, here the form,
// while parent is its place in the scene tree, from which it takes its position and scale. The
// returned pointer is for use and does not own the object.
template <typename T>
T* AddChild(TGLBaseSceneObject* parent, TComponent* owner, const QString& name) {
  auto* object = new T(owner);
  object->SetName(name);
  parent->AddChild(object);
  return object;
}

// Sets the look alone; the text itself, its size and its place are not given here.
TGLSpaceText* MakeAxisText(TGLBaseSceneObject* parent, TComponent* owner, const QString& name) {
  auto* text = AddChild<TGLSpaceText>(parent, owner, name);
  text->Font()->SetName(QStringLiteral("Arial"));
  text->Font()->SetHeight(-11);
  text->SetExtrusion(0.05f);
  text->SetCharacterRange(stcrWide);
  text->SetPickable(false);
  return text;
}

TGLArrowLine* MakeArrow(TGLBaseSceneObject* parent, TComponent* owner, const QString& name) {
  auto* arrow = AddChild<TGLArrowLine>(parent, owner, name);
  arrow->SetPickable(false);
  return arrow;
}

// Every sampling scale -1 .. 1 from -1 in steps of 0.1; lines of the colour
// with alpha 0.2; not pickable.
TGLXYZGrid* MakeGrid(TGLBaseSceneObject* parent, TComponent* owner, const QString& name, const TRgba& colour,
                     TXYZGridParts parts) {
  // From -1 to 1 in steps of 0.1 a scale has 21 positions. The alpha in colour is not used: the
  // lines get 0.2 whatever the caller passes.
  auto* grid = AddChild<TGLXYZGrid>(parent, owner, name);
  for (TGLSamplingScale* scale : {grid->XSamplingScale(), grid->YSamplingScale(), grid->ZSamplingScale()}) {
    scale->SetMin(-1);
    scale->SetMax(1);
    scale->SetOrigin(-1);
    scale->SetStep(0.1f);
  }
  grid->LineColor()->SetColor(colour.r, colour.g, colour.b, 0.2f);
  grid->SetParts(parts);
  grid->SetPickable(false);
  return grid;
}

TGLLines* MakeAxisLines(TGLBaseSceneObject* parent, TComponent* owner, const QString& name, const TRgba& colour) {
  auto* lines = AddChild<TGLLines>(parent, owner, name);
  // The two nodes are a first segment from x = 1 to x = 2, the same for all three axes, so the
  // lines coincide until their nodes are moved.
  lines->AddNode(1, 0, 0);
  lines->AddNode(2, 0, 0);
  lines->SetSplineMode(lsmLines);
  lines->SetNodesAspect(lnaInvisible);
  lines->SetPickable(false);
  lines->LineColor()->SetColor(colour.r, colour.g, colour.b, colour.a);
  return lines;
}

}  // namespace

// Meant to run once for a form, since each call creates a new stage with objects of the same
// names. The order matters in three places: DummyCube1 must exist before the camera can target it,
// its fixed children must be added before they are counted, and the viewer gets the camera at the
// end.
void Tgl3DForm::CreateFixedScene() {
  scene_.GLStage1 = new TGLStage(this);
  scene_.GLStage1->SetName(QStringLiteral("GLStage1"));
  TGLBaseSceneObject* root = scene_.GLStage1->Objects();

  scene_.GLCamera1 = AddChild<TGLCamera>(root, this, QStringLiteral("GLCamera1"));
  scene_.GLCamera1->SetCameraStyle(csPerspective);
  scene_.GLCamera1->SetDepthOfView(10000);
  scene_.GLCamera1->SetFocalLength(50);
  scene_.GLCamera1->SetSceneScale(2);
  scene_.GLCamera1->Position()->SetPoint(1, -1, 4);

  scene_.GLLightSource1 = AddChild<TGLLightSource>(root, this, QStringLiteral("GLLightSource1"));
  // In OpenGL a cutoff of 180 means no cone: the light shines in all directions.
  scene_.GLLightSource1->SetSpotCutOff(180);
  scene_.GLLightSource1->SetConstAttenuation(1);
  scene_.GLLightSource1->Position()->SetPoint(0, 5, 5);

  // Sits directly below the root, so the scale of DummyCube1 does not act on it and it is not
  // among the children counted at the end.
  scene_.DummyCubeInterpolArea = AddChild<TGLDummyCube>(root, this, QStringLiteral("DummyCubeInterpolArea"));
  scene_.DummyCubeInterpolArea->SetCubeSize(1);
  scene_.DummyCubeInterpolArea->SetShowAxes(true);
  scene_.DummyCubeInterpolArea->SetPickable(false);

  // Farthest first, so that half-transparent planes blend over what lies
  // behind them.
  scene_.DummyCube1 = AddChild<TGLDummyCube>(root, this, QStringLiteral("DummyCube1"));
  scene_.DummyCube1->SetObjectsSorting(osRenderFarthestFirst);
  scene_.DummyCube1->SetCubeSize(1);
  // The children inherit this scale, so their heights are halved: the base plane at y = 0.5 ends
  // up at 0.25. Shapes that must keep their proportions have to make up for it, as the sphere
  // below does.
  scene_.DummyCube1->Scale()->SetVector(1, 0.5f, 1);
  scene_.DummyCube1->EdgeColor()->SetColor(1, 1, 0, 1);
  scene_.GLCamera1->SetTargetObject(scene_.DummyCube1);

  scene_.GLDirectOpenGL1 = AddChild<TGLDirectOpenGL>(scene_.DummyCube1, this, QStringLiteral("GLDirectOpenGL1"));
  // Without a build list the object's drawing code runs at each rendering instead of being
  // replayed from a stored list, so changed settings take effect at once.
  scene_.GLDirectOpenGL1->SetUseBuildList(false);
  scene_.GLDirectOpenGL1->SetBlend(false);

  scene_.TxtZ = MakeAxisText(scene_.DummyCube1, this, QStringLiteral("TxtZ"));
  scene_.TxtY = MakeAxisText(scene_.DummyCube1, this, QStringLiteral("TxtY"));
  scene_.TxtX = MakeAxisText(scene_.DummyCube1, this, QStringLiteral("TxtX"));
  // The ambient and diffuse colours are shared by the text and the arrow of an axis, so that both
  // are recognised as one.
  const TRgba xAmbient{1, 0, 0, 1}, xDiffuse{1, 0.25f, 0, 1}, xShine{0.1f, 0.1f, 0.1f, 1};
  const TRgba yAmbient{0, 0.5f, 0, 1}, yDiffuse{0.196f, 0.8f, 0.196f, 1}, yShine{0.2f, 0.2f, 0.2f, 1};
  const TRgba zAmbient{0, 0, 1, 1}, zDiffuse{0.196f, 0.196f, 0.8f, 1}, zShine{0.1f, 0.1f, 0.1f, 1};
  SetLetterMaterial(*scene_.TxtX->Material(), xAmbient, xDiffuse, xShine);
  SetLetterMaterial(*scene_.TxtY->Material(), yAmbient, yDiffuse, yShine);
  SetLetterMaterial(*scene_.TxtZ->Material(), zAmbient, zDiffuse, zShine);

  scene_.ZArrow = MakeArrow(scene_.DummyCube1, this, QStringLiteral("ZArrow"));
  scene_.YArrow = MakeArrow(scene_.DummyCube1, this, QStringLiteral("YArrow"));
  scene_.XArrow = MakeArrow(scene_.DummyCube1, this, QStringLiteral("XArrow"));
  SetLetterMaterial(*scene_.XArrow->Material(), xAmbient, xDiffuse, xShine);
  // The Y arrow takes a weaker shine, 0.1, than the Y text with 0.2.
  SetLetterMaterial(*scene_.YArrow->Material(), yAmbient, yDiffuse, TRgba{0.1f, 0.1f, 0.1f, 1});
  SetLetterMaterial(*scene_.ZArrow->Material(), zAmbient, zDiffuse, zShine, false);
  // The names are the window's axes, not the scene's: the Z arrow points along scene -X, the Y
  // arrow along scene -Y and the X arrow along scene +Z. Code that places things by axis has to
  // keep to this mapping. An up vector must not lie along the direction, hence Z as up for the Y
  // arrow.
  scene_.ZArrow->Direction()->SetVector(-1, 0, 0);
  scene_.YArrow->Direction()->SetVector(0, -1, 0);
  scene_.YArrow->Up()->SetVector(0, 0, 1);
  scene_.XArrow->Direction()->SetVector(0, 0, 1);
  scene_.XArrow->Up()->SetVector(-1, 0, 0);

  scene_.GLSphere1 = AddChild<TGLSphere>(scene_.DummyCube1, this, QStringLiteral("GLSphere1"));
  scene_.GLSphere1->SetRadius(0.03f);
  scene_.GLSphere1->Material()->SetBlendingMode(bmTransparency);
  // The specular colour is left alone. Alpha is 1, so the sphere is opaque although its material
  // can blend.
  for (TGLColor* c : {&scene_.GLSphere1->Material()->FrontProperties().Ambient(),
                      &scene_.GLSphere1->Material()->FrontProperties().Diffuse(),
                      &scene_.GLSphere1->Material()->FrontProperties().Emission()})
    c->SetColor(1, 0, 0, 1);
  // Doubling y undoes the halving by DummyCube1: 0.03 * 2 * 0.5 = 0.03, so the marker looks round.
  scene_.GLSphere1->Scale()->SetVector(1, 2, 1);

  scene_.GLPlane1 = AddChild<TGLPlane>(scene_.DummyCube1, this, QStringLiteral("GLPlane1"));
  // The plane's normal points along y, which lays it flat. Its up vector is turned to z because it
  // may not be parallel to the normal.
  scene_.GLPlane1->Direction()->SetVector(0, 1, 0);
  scene_.GLPlane1->Up()->SetVector(0, 0, 1);
  scene_.GLPlane1->SetWidth(6);
  scene_.GLPlane1->SetHeight(6);
  scene_.GLPlane1->Position()->SetPoint(0, 0.5f, 0);
  // Alpha 0.4 together with the transparency blending lets the objects behind the plane show
  // through.
  scene_.GLPlane1->Material()->FrontProperties().Diffuse().SetColor(0.5f, 0.5f, 1, 0.4f);
  scene_.GLPlane1->Material()->SetBlendingMode(bmTransparency);
  scene_.GLPlane1->Material()->SetMaterialOptions(TMaterialOptions{moNoLighting});
  scene_.GLPlane1->Material()->Texture().SetDisabled(false);
  scene_.GLPlane1->SetPickable(false);

  const TRgba blue{0, 0, 1, 1}, green{0, 1, 0, 1}, red{1, 0, 0, 1};
  // A grid has the colour of the axis it stands across. The X arrow runs along scene z, so the XY
  // grids are red; the Z arrow runs along scene x, so the YZ grids are blue; the XZ grids lie
  // across y and are green.
  scene_.YZGridEnd = MakeGrid(scene_.DummyCube1, this, QStringLiteral("YZGridEnd"), blue, TXYZGridParts{gpY, gpZ});
  scene_.XZGridEnd = MakeGrid(scene_.DummyCube1, this, QStringLiteral("XZGridEnd"), green, TXYZGridParts{gpX, gpZ});
  scene_.XYGridEnd = MakeGrid(scene_.DummyCube1, this, QStringLiteral("XYGridEnd"), red, TXYZGridParts{gpX, gpY});
  scene_.YZGridStart = MakeGrid(scene_.DummyCube1, this, QStringLiteral("YZGridStart"), blue, TXYZGridParts{gpY, gpZ});
  scene_.XZGridStart = MakeGrid(scene_.DummyCube1, this, QStringLiteral("XZGridStart"), green, TXYZGridParts{gpX, gpZ});
  scene_.XYGridStart = MakeGrid(scene_.DummyCube1, this, QStringLiteral("XYGridStart"), red, TXYZGridParts{gpX, gpY});
  scene_.XZGridEnd->Direction()->SetVector(0, 0, -1);
  scene_.XZGridStart->Direction()->SetVector(0, 0, -1);
  // Of the three end grids the XY one stays visible at first, together with the three start grids.
  scene_.YZGridEnd->SetVisible(false);
  scene_.XZGridEnd->SetVisible(false);

  scene_.XGLLines1 = MakeAxisLines(scene_.DummyCube1, this, QStringLiteral("XGLLines1"), red);
  scene_.ZGLLines1 = MakeAxisLines(scene_.DummyCube1, this, QStringLiteral("ZGLLines1"), blue);
  scene_.YGLLines1 = MakeAxisLines(scene_.DummyCube1, this, QStringLiteral("YGLLines1"), TRgba{0, 0.5f, 0, 1});
  // Marks where the fixed children end: 1 clipping object, 3 texts, 3 arrows, the sphere, the
  // plane, 6 grids and 3 lines make 18, so later additions start at index 18. A new fixed child
  // has to be added above this line, or it counts as one of those.
  view_.DummyCube_ChuldNumStart = scene_.DummyCube1->Count();

  // The viewer is not created here and must already exist.
  scene_.GLStageViewer1->SetCamera(scene_.GLCamera1);
}
