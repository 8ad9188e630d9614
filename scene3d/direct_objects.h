#pragma once
// Scene objects that are not geometry of their own:
//   TGLDirectOpenGL  its drawing is an event of the application (OnRender)
//   TGLRenderPoint   a place in the render order where registered callbacks run
//   TGLProxyObject   draws another object (its master) in its own place
//
// Ownership: none of them owns what it points at. The proxy's master is a weak
// link (the proxy is told when the master is freed); a render point's
// callbacks are the registrants' to remove, and each registrant is told
// through its freed-callback when the render point goes first.
//
// Threads: user-interface thread only; OnRender and the render-point callbacks
// run inside the render pass with the context current and may issue GL calls.

#include "engine3d/render_context_info.h"
#include "scene3d/custom_scene_object.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <type_traits>
#include <vector>

// A drawing callback (Sender, rci) with its identity: the object it is bound
// to and the function it runs. Two events are equal when both match, so a
// registrant can take back exactly the method it registered. A plain callable
// (a lambda) is equal only to copies of the event made from it.
class TDirectRenderEvent {
public:
  using TFunction = std::function<void(TObject* Sender, TRenderContextInfo& rci)>;

  TDirectRenderEvent() = default;
  TDirectRenderEvent(std::nullptr_t) {}  // NOLINT: reads as assigning nil
  // A callable (a lambda) with an identity of its own.
  template <typename F>
    requires(std::is_invocable_v<F&, TObject*, TRenderContextInfo&> &&
             !std::is_same_v<std::decay_t<F>, TDirectRenderEvent> && !std::is_same_v<std::decay_t<F>, std::nullptr_t>)
  TDirectRenderEvent(F&& function)  // NOLINT: a lambda converts like a method pointer
      : TDirectRenderEvent(TFunction(std::forward<F>(function)), 0) {}
  // A method bound to its object.
  template <typename T>
  TDirectRenderEvent(T* object, void (T::*method)(TObject* Sender, TRenderContextInfo& rci))
      : FFunction([object, method](TObject* Sender, TRenderContextInfo& rci) { (object->*method)(Sender, rci); }),
        FData(object),
        FCodeType(typeid(method)) {
    static_assert(sizeof(method) <= sizeof(FCode));
    std::memcpy(FCode.data(), &method, sizeof(method));
  }

  explicit operator bool() const { return static_cast<bool>(FFunction); }
  void operator()(TObject* Sender, TRenderContextInfo& rci) const { FFunction(Sender, rci); }
  bool operator==(const TDirectRenderEvent& other) const {
    return FData == other.FData && FCodeType == other.FCodeType && FCode == other.FCode &&
           FFunction.operator bool() == other.FFunction.operator bool();
  }

private:
  TDirectRenderEvent(TFunction function, int);

  TFunction FFunction;
  const void* FData = nullptr;
  std::type_index FCodeType = typeid(void);
  std::array<unsigned char, 16> FCode{};
  // Keeps the identity of a plain callable alive as long as a copy exists.
  std::shared_ptr<const int> FIdentity;
};

class TGLDirectOpenGL : public TGLImmaterialSceneObject {
public:
  // osDirectDraw: OnRender runs in every pass.
  explicit TGLDirectOpenGL(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // Texture coordinates to the main unit, then OnRender(this, rci).
  void BuildList(TRenderContextInfo& rci) override;
  // From a direct-GL object UseBuildList, OnRender and Blend; then the
  // material-object assignment.
  void Assign(TObject* Source) override;
  // No extent.
  TVector4f AxisAlignedDimensionsUnscaled() override;
  bool Blended() const override { return FBlend; }

  // True compiles OnRender once per structure change into the display list;
  // false (osDirectDraw) calls it in every pass.
  bool UseBuildList() const { return FUseBuildList; }
  void SetUseBuildList(bool Value);
  // A blended object is drawn after the opaque ones.
  bool Blend() const { return FBlend; }
  void SetBlend(bool Value);

  TDirectRenderEvent OnRender;

private:
  bool FUseBuildList = false;
  bool FBlend = false;
};

class TGLRenderPoint : public TGLImmaterialSceneObject {
public:
  explicit TGLRenderPoint(TComponent* AOwner);
  // Clear first: every registrant hears that the point is gone.
  ~TGLRenderPoint() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  void RegisterCallBack(const TDirectRenderEvent& renderEvent, const TNotifyEvent& renderPointFreed);
  // Removes the first entry equal to renderEvent with its freed-callback;
  // nothing when none is.
  void UnRegisterCallBack(const TDirectRenderEvent& renderEvent);
  // Last entry first: each is taken off the list, then its freed-callback is
  // called with the render point.
  void Clear();
  // Every callback in registration order with (this, rci).
  void BuildList(TRenderContextInfo& rci) override;
  int32_t CallBackCount() const { return static_cast<int32_t>(FCallBacks.size()); }

private:
  std::vector<TDirectRenderEvent> FCallBacks;
  std::vector<TNotifyEvent> FFreeCallBacks;
};

enum TGLProxyObjectOption : uint8_t { pooEffects, pooObjects, pooTransformation };
using TGLProxyObjectOptions = TEnumSet<TGLProxyObjectOption>;

class TGLProxyObject : public TGLBaseSceneObject {
public:
  // All three options.
  explicit TGLProxyObject(TComponent* AOwner);
  ~TGLProxyObject() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  TGLBaseSceneObject* MasterObject() const { return FMasterObject; }
  virtual void SetMasterObject(TGLBaseSceneObject* Value);
  TGLProxyObjectOptions ProxyOptions() const { return FProxyOptions; }
  void SetProxyOptions(TGLProxyObjectOptions Value);

  // From a proxy its master (not the options); then the scene-object assignment.
  void Assign(TObject* Source) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The master and its subtree at the proxy's place (pooObjects, with the
  // master's own placement under pooTransformation), the proxy's children, and
  // the master's post effects (pooEffects). A master that contains the proxy
  // draws once: the nested attempt draws nothing.
  void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) override;

  // The master's extent (scaled by the master's scale with pooTransformation,
  // else by the proxy's); without a master the base behaviour.
  TVector4f AxisAlignedDimensionsUnscaled() override;
  TVector4f AxisAlignedDimensions() override;
  // The proxy's position shifted by the master's barycentre offset.
  TVector4f BarycenterAbsolutePosition() override;
  // The ray carried into the master's space and the hit carried back.
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;
  std::unique_ptr<TGLSilhouette> GenerateSilhouette(const TGLSilhouetteParameters& silhouetteParameters) override;

protected:
  TGLBaseSceneObject* FMasterObject = nullptr;
  TGLProxyObjectOptions FProxyOptions{pooEffects, pooObjects, pooTransformation};
  // Set while the proxy draws: a master that contains the proxy draws once.
  bool FRendering = false;
};
