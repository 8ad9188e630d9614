#pragma once
// The bytes a scene writes to a stream, for the tests that read scenes back.

#include "platform/rtl/streams.h"
#include "scene3d/stage.h"

#include <QByteArray>

namespace scene3d_test_support {

inline QByteArray Saved(TGLStage& scene) {
  TMemoryStream stream;
  scene.SaveToStream(stream);
  return stream.Bytes();
}

}  // namespace scene3d_test_support
