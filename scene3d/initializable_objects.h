#pragma once
// Objects that need the GL once before they first draw: the scene keeps them
// in a TGLInitializableObjectList, and the next render pass initialises each
// (the last added first) and drops it from the list.

#include "engine3d/render_context_info.h"

#include <cstdint>
#include <vector>

class IGLInitializable {
public:
  virtual void InitializeObject(TObject* ASender, const TRenderContextInfo& ARci) = 0;

protected:
  ~IGLInitializable() = default;
};

// Not owned: the list only points at its entries.
class TGLInitializableObjectList {
public:
  int32_t Add(IGLInitializable* item) {
    FItems.push_back(item);
    return static_cast<int32_t>(FItems.size()) - 1;
  }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  IGLInitializable* Items(int32_t index) const { return FItems.at(static_cast<size_t>(index)); }
  void SetItems(int32_t index, IGLInitializable* item) { FItems.at(static_cast<size_t>(index)) = item; }
  void Delete(int32_t index) { FItems.erase(FItems.begin() + index); }
  void Clear() { FItems.clear(); }

private:
  std::vector<IGLInitializable*> FItems;
};
