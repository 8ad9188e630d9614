#pragma once
// TRenderContextInfo: the state of one render or pick pass, handed by
// reference to every object, material and texture the pass draws. The scene
// buffer starts each pass from a value-initialised record (TRenderContextInfo
// rci{};): every reference nil, every number 0, every switch false,
// dsRendering, osInherited, vcInherited and mlAuto. It then fills the fields
// it owns; the others start each pass from that zero state, whatever the last
// pass left in them.
//
// The scene and buffer are plain references to objects the record does not
// own (scene classes come later than the engine core); so are the state cache,
// the matrix stack and the lists.

#include "engine3d/vector_types.h"
#include "platform/ui/component.h"
#include "platform/ui/enum_set.h"

#include <cstdint>

class TGLStateCache;
class TGLTransformation;
class TPersistentObjectList;

enum TDrawState : uint8_t { dsRendering, dsPicking, dsPrinting };

enum TGLObjectsSorting : uint8_t {
  osInherited,
  osNone,
  osRenderFarthestFirst,
  osRenderBlendedLast,
  osRenderNearestFirst
};

enum TGLVisibilityCulling : uint8_t { vcInherited, vcNone, vcObjectBased, vcHierarchical };

enum TGLMaterialLevel : uint8_t { mlAuto, mlFixedFunction, mlMultitexturing, mlSM3, mlSM4, mlSM5 };

enum TGLMeshPrimitive : uint8_t {
  mpNOPRIMITIVE,
  mpTRIANGLES,
  mpTRIANGLE_STRIP,
  mpTRIANGLE_FAN,
  mpPOINTS,
  mpLINES,
  mpLINE_LOOP,
  mpLINE_STRIP,
  mpLINES_ADJACENCY,
  mpLINE_STRIP_ADJACENCY,
  mpTRIANGLES_ADJACENCY,
  mpTRIANGLE_STRIP_ADJACENCY,
  mpPATCHES
};
using TGLMeshPrimitives = TEnumSet<TGLMeshPrimitive>;

struct TGLSize {
  int32_t cx = 0;
  int32_t cy = 0;
  bool operator==(const TGLSize&) const = default;
};

// What visibility culling needs of the camera.
struct TRenderContextClippingInfo {
  TVector4f origin{};
  TVector4f clippingDirection{};
  float viewPortRadius = 0;
  float nearClippingDistance = 0;
  float farClippingDistance = 0;
  TFrustum frustum{};
};

struct TRenderContextInfo {
  TObject* scene = nullptr;
  TObject* buffer = nullptr;
  TVector4f cameraPosition{};
  TVector4f cameraDirection{};
  TVector4f cameraUp{};
  TGLSize viewPortSize{};
  int32_t renderDPI = 0;
  TObject* materialLibrary = nullptr;
  TObject* lightmapLibrary = nullptr;
  int32_t fogDisabledCounter = 0;
  TDrawState drawState = dsRendering;
  TGLObjectsSorting objectsSorting = osInherited;
  TGLVisibilityCulling visibilityCulling = vcInherited;
  TGLStateCache* GLStates = nullptr;
  TGLTransformation* PipelineTransformation = nullptr;
  TRenderContextClippingInfo rcci{};
  TVector4f sceneAmbientColor{};
  bool bufferFaceCull = false;
  bool bufferLighting = false;
  bool bufferFog = false;
  bool bufferDepthTest = false;
  bool proxySubObject = false;
  bool ignoreMaterials = false;
  bool ignoreBlendingRequests = false;
  bool ignoreDepthRequests = false;
  bool amalgamating = false;
  TPersistentObjectList* lights = nullptr;
  TPersistentObjectList* afterRenderEffects = nullptr;
  TGLMaterialLevel currentMaterialLevel = mlAuto;
  TGLMeshPrimitives primitiveMask{};
  int32_t orderCounter = 0;
};
