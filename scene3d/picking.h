#pragma once
// Picking: which scene objects lie under a screen rectangle and how deep.
//
// The scene buffer renders the scene once more in a pick pass; every object
// that draws hands itself to the buffer's select technique as its current
// object, which gives the object a fresh GL name. After the pass the
// technique turns the selection hits into a pick list of objects with their
// nearest and farthest depths (normalised to 0 .. 1).
//
// TGLSelectRenderModeTechnique is the one technique: GL's selection mode of
// the fixed-function pipeline (selection buffer, name stack, render-mode
// switch). Its selection buffer holds four entries per guessed object (a
// record of one name); a pass whose hits do not fit reports failure and the
// guess is doubled for the next pass, so many hits need only a few passes.
//
// Each pick list sorts its records by the sort type it was made with.
//
// Threads: user-interface thread only, with the buffer's context active.

#include "engine3d/persistent_classes.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

class TGLBaseSceneObject;

using TPickSubObjects = std::vector<int32_t>;

class TPickRecord : public TObject {
public:
  TGLBaseSceneObject* AObject = nullptr;
  // The further GL names of the hit (none for a record of one name).
  TPickSubObjects SubObjects;
  float ZMin = 0;
  float ZMax = 0;
};

enum TPickSortType : uint8_t { psDefault, psName, psMinDepth, psMaxDepth };

// A list of pick records, owned: Clear and destruction free them.
class TGLPickList : public TPersistentObjectList {
public:
  explicit TGLPickList(TPickSortType aSortType);
  ~TGLPickList() override;
  TGLPickList(const TGLPickList&) = delete;
  TGLPickList& operator=(const TGLPickList&) = delete;

  TPickSortType SortType() const { return FSortType; }
  // Appends a record and, unless psDefault, sorts the list again: psName by
  // object name without case, psMinDepth by ZMin, psMaxDepth by ZMax. Equal
  // keys keep their insertion order.
  void AddHit(TGLBaseSceneObject* obj, const TPickSubObjects& subObj, float zMin, float zMax);
  // Frees every record and empties the list.
  void Clear();
  // The first record of AObject; -1 when absent or for nil.
  int32_t FindObject(const TGLBaseSceneObject* AObject) const;
  TGLBaseSceneObject* GetHit(int32_t index) const { return Record(index)->AObject; }
  float GetNear(int32_t index) const { return Record(index)->ZMin; }
  float GetFar(int32_t index) const { return Record(index)->ZMax; }
  const TPickSubObjects& GetSubObjects(int32_t index) const { return Record(index)->SubObjects; }

private:
  TPickRecord* Record(int32_t index) const { return static_cast<TPickRecord*>(Get(index)); }
  TPickSortType FSortType;
};

class TGLBaseSelectTechnique : public TObject {
public:
  TGLBaseSelectTechnique() = default;
  ~TGLBaseSelectTechnique() override = default;
  TGLBaseSelectTechnique(const TGLBaseSelectTechnique&) = delete;
  TGLBaseSelectTechnique& operator=(const TGLBaseSelectTechnique&) = delete;

  // The object that holds the GL name now loaded (nil before the first).
  virtual TGLBaseSceneObject* CurrentObject() const = 0;
  // Gives obj a new GL name; what it draws from now on is hit under it.
  virtual void SetCurrentObject(TGLBaseSceneObject* obj) = 0;
  // Hits of the last pass; -1 after an overflow or before a pass.
  virtual int32_t Hits() const = 0;
  virtual void SetHits(int32_t value) = 0;
  int32_t ObjectCountGuess() const { return FObjectCountGuess; }
  virtual void SetObjectCountGuess(int32_t value) = 0;
  virtual bool IsSupported() = 0;
  virtual void Start() = 0;
  // False when the hits did not fit: the caller renders the pass again.
  virtual bool Stop() = 0;
  virtual void PushObject(TGLBaseSceneObject* AName) = 0;
  virtual void PopObject() = 0;
  virtual void LoadObject(TGLBaseSceneObject* AName) = 0;
  // Fills AList (cleared first; a nil list becomes a new psDefault list the
  // caller owns) from the last pass's hits.
  virtual void FillPickingList(TGLPickList*& AList) = 0;

protected:
  std::vector<TGLBaseSceneObject*> FObjectStack;
  GLuint FNameStack[256] = {};
  GLuint FCurrentName = 0;
  int32_t FStackPosition = 0;
  int32_t FObjectCountGuess = 8;
  int32_t FHits = -1;
};

class TGLSelectRenderModeTechnique : public TGLBaseSelectTechnique {
public:
  static constexpr size_t kObjectTableStart = 512;

  TGLBaseSceneObject* CurrentObject() const override;
  void SetCurrentObject(TGLBaseSceneObject* obj) override;
  int32_t Hits() const override { return FHits; }
  void SetHits(int32_t value) override { FHits = value; }
  // At least 8.
  void SetObjectCountGuess(int32_t value) override;
  // The current context offers OpenGL 1.1.
  bool IsSupported() override;
  void Start() override;
  bool Stop() override;
  // The render-mode technique names objects through SetCurrentObject only.
  void PushObject(TGLBaseSceneObject*) override {}
  void PopObject() override {}
  void LoadObject(TGLBaseSceneObject*) override {}
  // A record without a name, or whose first name is not in the object table,
  // or that runs past the hits the GL wrote, is skipped.
  void FillPickingList(TGLPickList*& AList) override;

  // The selection buffer of the last pass (for tests of the record reading).
  std::vector<GLuint>& SelectionBuffer() { return FBuffer; }

private:
  std::vector<GLuint> FBuffer;
};
