#pragma once
// A scene on a form of its own, the bytes it writes to a stream and the text
// form of such bytes, for the tests that read scenes back.

#include "engine3d/component_tree.h"
#include "platform/rtl/streams.h"
#include "scene3d/stage.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace scene3d_test_support {

// A scene on a form of its own, as a window holds one: names and references
// are resolved against the form's components.
struct TSceneOnForm {
  TSceneOnForm() : form(std::make_unique<TComponent>(nullptr)), scene(new TGLStage(form.get())) {
    scene->SetName(QStringLiteral("Scene1"));
  }
  template <class T>
  T* Add(TGLBaseSceneObject* parent, const char* name) {
    auto* node = new T(form.get());
    node->SetName(QString::fromLatin1(name));
    parent->AddChild(node);
    return node;
  }
  template <class T>
  T* Find(const char* name) const {
    return dynamic_cast<T*>(scene->FindSceneObject(QString::fromLatin1(name)));
  }
  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
};

inline QByteArray Saved(TGLStage& scene) {
  TMemoryStream stream;
  scene.SaveToStream(stream);
  return stream.Bytes();
}

// A component stream's text form, and the binary stream of a text.
inline QString TextOf(const QByteArray& bytes) {
  TMemoryStream binary(bytes);
  TMemoryStream text;
  ObjectBinaryToText(binary, text);
  return QString::fromUtf8(text.Bytes());
}

inline QByteArray BinaryOf(const QString& text) {
  TMemoryStream input(text.toUtf8());
  TMemoryStream binary;
  ObjectTextToBinary(input, binary);
  return binary.Bytes();
}

}  // namespace scene3d_test_support
