#pragma once
// One fuzz input through the scene file readers, shared by the libFuzzer target
// and the normal suite (tests/scene3d/scene_streams_fuzz_test.cpp).
//
// Input: byte 0 picks the reader (mod 3): the binary stream
// (TGLStage::LoadFromStream), a binary file (LoadFromFile, which also skips a
// resource header) or a text file (LoadFromTextFile); the rest is the stream or
// the file. The scene read into holds a sample scene first. Checked for every
// input:
// - a failed read raises EReadError (no other error) and leaves the scene as it
//   was: it writes the same bytes as before;
// - a scene that read is written, read into another scene and written again to
//   the same bytes, and its text form reads back to those bytes too.

#include "engine3d/component_tree.h"
#include "engine3d/material.h"
#include "platform/rtl/streams.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/light_source.h"
#include "scene3d/stage.h"
#include "tests/fuzz/fuzz_scratch_folder.h"
#include "tests/fuzz/fuzz_seeds.h"
#include "tests/scene3d/scene_stream_support.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace scene_streams_fuzz {

enum TSceneReader : uint8_t { srStream, srFile, srTextFile };
constexpr int kSceneReaders = 3;

using scene3d_test_support::Saved;
using scene3d_test_support::TSceneOnForm;

// Nested objects, a drawn object with a material, a camera aiming at an
// object, a spot light and a proxy of an object: references, sets,
// enumerations, colours and coordinates in one stream.
inline void BuildSample(TSceneOnForm& s) {
  s.scene->SetObjectsSorting(osNone);
  auto* holder = s.Add<TGLRenderPoint>(s.scene->Objects(), "Holder");
  holder->Position()->SetPoint(1, 2, 3);
  auto* inner = s.Add<TGLRenderPoint>(holder, "Inner");
  inner->SetVisible(false);
  inner->SetTagFloat(2.5f);
  s.Add<TGLDirectOpenGL>(holder, "Drawer")->SetBlend(true);
  auto* brick = s.Add<TGLCube>(holder, "Brick");
  brick->Material()->FrontProperties().Diffuse().SetColor(TVector4f{{{0.5f, 0.25f, 0, 1}}});
  brick->SetCubeSize(0, 2);
  auto* camera = s.Add<TGLCamera>(s.scene->Objects(), "Camera1");
  camera->Position()->SetPoint(0, 0, 10);
  camera->SetTargetObject(holder);
  camera->SetSceneScale(2);
  auto* light = s.Add<TGLLightSource>(s.scene->Objects(), "LightSource1");
  light->Diffuse()->SetColor(TVector4f{{{1, 0.5f, 0, 1}}});
  light->SetSpotCutOff(45);
  light->Position()->SetPoint(4, 5, 6);
  auto* proxy = s.Add<TGLProxyObject>(s.scene->Objects(), "GLProxyObject1");
  proxy->SetMasterObject(holder);
  proxy->SetProxyOptions(TGLProxyObjectOptions{pooObjects});
  proxy->Position()->SetPoint(-3, 0, 0);
}

inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sample as each reader takes it, written by the scene's own writers.
inline TFuzzSeeds Seeds() {
  TSceneOnForm s;
  BuildSample(s);
  const QString binary = FuzzScratchFolder().path() + QStringLiteral("/seed.scene");
  const QString text = FuzzScratchFolder().path() + QStringLiteral("/seed.txt");
  s.scene->SaveToFile(binary);
  s.scene->SaveToTextFile(text);
  return {{QStringLiteral("sample_stream"), SelectorSeed(srStream, Saved(*s.scene))},
          {QStringLiteral("sample_file"), SelectorSeed(srFile, FileBytes(binary))},
          {QStringLiteral("sample_text_file"), SelectorSeed(srTextFile, FileBytes(text))}};
}

inline void Read(TGLStage& scene, TSceneReader reader, const QByteArray& bytes) {
  if (reader == srStream) {
    TMemoryStream stream(bytes);
    scene.LoadFromStream(stream);
    return;
  }
  const QString path =
      FuzzScratchFolder().path() + (reader == srFile ? QStringLiteral("/in.scene") : QStringLiteral("/in.txt"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw std::runtime_error("the scratch file cannot be written");
  file.close();
  if (reader == srFile) {
    scene.LoadFromFile(path);
  } else {
    scene.LoadFromTextFile(path);
  }
}

}  // namespace scene_streams_fuzz

// Empty when every guarantee held, else the first that did not.
inline std::string ReadSceneStreamOnce(const uint8_t* data, size_t size) {
  using namespace scene_streams_fuzz;
  if (size == 0) return {};
  const auto reader = static_cast<TSceneReader>(data[0] % kSceneReaders);
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  TSceneOnForm s;
  BuildSample(s);
  const QByteArray before = Saved(*s.scene);
  try {
    Read(*s.scene, reader, bytes);
  } catch (const EReadError&) {
    return Saved(*s.scene) == before ? std::string() : "a failed read changed the scene";
  } catch (const std::exception& e) {
    return std::string("the reader failed with another error than EReadError: ") + e.what();
  }
  try {
    const QByteArray written = Saved(*s.scene);
    TSceneOnForm again;
    Read(*again.scene, srStream, written);
    if (Saved(*again.scene) != written) return "a scene written again reads differently";
    TMemoryStream binary(written);
    TMemoryStream text;
    ObjectBinaryToText(binary, text);
    text.SetPosition(0);
    TMemoryStream back;
    ObjectTextToBinary(text, back);
    if (back.Bytes() != written) return "the text form of a scene that read gives other bytes";
  } catch (const std::exception& e) {
    return std::string("a scene that read does not write and read again: ") + e.what();
  }
  return {};
}
