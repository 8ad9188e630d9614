#include "engine3d/published_properties.h"

#include "engine3d/color.h"
#include "engine3d/coordinates.h"
#include "engine3d/material.h"
#include "engine3d/material_properties.h"

#include <map>
#include <mutex>

namespace published_properties_unit {

struct TDeclarations {
  std::mutex lock;
  std::map<const TClassInfo*, std::vector<TPublishedProperty>> byClass;
};

TDeclarations& Declarations() {
  static TDeclarations declarations;
  return declarations;
}

}  // namespace published_properties_unit

void DeclarePublishedProperties(const TClassInfo& Class, std::vector<TPublishedProperty> Properties) {
  auto& declarations = published_properties_unit::Declarations();
  std::lock_guard guard(declarations.lock);
  declarations.byClass[&Class] = std::move(Properties);
}

std::vector<const TPublishedProperty*> PublishedPropertiesOf(const TClassInfo& Class) {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = &Class; c != nullptr; c = c->ClassParent()) chain.insert(chain.begin(), c);
  auto& declarations = published_properties_unit::Declarations();
  std::lock_guard guard(declarations.lock);
  std::vector<const TPublishedProperty*> properties;
  for (const TClassInfo* c : chain) {
    const auto own = declarations.byClass.find(c);
    if (own == declarations.byClass.end()) continue;
    for (const TPublishedProperty& p : own->second) properties.push_back(&p);
  }
  return properties;
}

const TPublishedProperty* FindPublishedProperty(const TClassInfo& Class, const QString& Name) {
  for (const TPublishedProperty* p : PublishedPropertiesOf(Class))
    if (p->Name.compare(Name, Qt::CaseInsensitive) == 0) return p;
  return nullptr;
}

void DeclareEnginePublishedProperties() {
  TPublishedProperty shininess;
  shininess.Name = QStringLiteral("Shininess");
  shininess.Kind = pkInteger;
  shininess.Default = TStreamValue::OfInteger(0);
  shininess.Get = [](TObject& o) { return TStreamValue::OfInteger(published::As<TGLFaceProperties>(o).Shininess()); };
  shininess.Set = [](TObject& o, const TStreamValue& v) {
    published::As<TGLFaceProperties>(o).SetShininess(v.Integer);
  };
  DeclarePublishedProperties(
      TGLFaceProperties::StaticClass(),
      {published::Object<TGLFaceProperties>("Ambient", [](TGLFaceProperties& f) { return &f.Ambient(); }),
       published::Object<TGLFaceProperties>("Diffuse", [](TGLFaceProperties& f) { return &f.Diffuse(); }),
       published::Object<TGLFaceProperties>("Emission", [](TGLFaceProperties& f) { return &f.Emission(); }), shininess,
       published::Object<TGLFaceProperties>("Specular", [](TGLFaceProperties& f) { return &f.Specular(); })});

  TPublishedProperty back;
  back.Name = QStringLiteral("BackProperties");
  back.Kind = pkObject;
  back.SubObject = [](TObject& o, bool create) -> TPersistent* {
    auto& material = published::As<TGLMaterial>(o);
    // Reading the back face makes one: a writer looks only at one that exists.
    return create || material.HasBackProperties() ? &material.BackProperties() : nullptr;
  };
  DeclarePublishedProperties(
      TGLMaterial::StaticClass(),
      {back,
       published::Enum<TGLMaterial, TBlendingMode>(
           "BlendingMode",
           {"bmOpaque", "bmTransparency", "bmAdditive", "bmAlphaTest50", "bmAlphaTest100", "bmModulate", "bmCustom"},
           &TGLMaterial::BlendingMode, &TGLMaterial::SetBlendingMode, bmOpaque),
       published::Enum<TGLMaterial, TFaceCulling>("FaceCulling", {"fcBufferDefault", "fcCull", "fcNoCull"},
                                                  &TGLMaterial::FaceCulling, &TGLMaterial::SetFaceCulling,
                                                  fcBufferDefault),
       published::Object<TGLMaterial>("FrontProperties", [](TGLMaterial& m) { return &m.FrontProperties(); }),
       published::String<TGLMaterial>("LibMaterialName", &TGLMaterial::LibMaterialName,
                                      &TGLMaterial::SetLibMaterialName),
       published::Set<TGLMaterial, TMaterialOption>("MaterialOptions", {"moIgnoreFog", "moNoLighting"},
                                                    &TGLMaterial::MaterialOptions, &TGLMaterial::SetMaterialOptions,
                                                    TMaterialOptions{}),
       published::Enum<TGLMaterial, TPolygonMode>("PolygonMode", {"pmFill", "pmLines", "pmPoints"},
                                                  &TGLMaterial::PolygonMode, &TGLMaterial::SetPolygonMode, pmFill)});
}
