#pragma once
// What the volume's tests share: fixed memory figures for the gates, and the
// little-endian fields and files of the model file tests.

#include "profiledata/digit_edit.h"
#include "scene3d/objects.h"
#include "view3d/interpol_volume.h"
#include "view3d/memory_status.h"
#include "view3d/range_selector.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>

namespace volume_test_support {

// Memory figures a test chooses.
class TFixedMemory final : public IMemoryStatus {
public:
  TFixedMemory(int64_t free, int64_t heap, bool wow64 = false) : free_(free), heap_(heap), wow64_(wow64) {}
  int64_t FreePhysicalMB() const override { return free_; }
  int64_t HeapUsedMB() const override { return heap_; }
  bool IsWow64Process() const override { return wow64_; }

private:
  int64_t free_, heap_;
  bool wow64_;
};

// Appends a field as the file stores it.
template <typename T>
void Put(QByteArray& bytes, T value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.append(raw, sizeof(T));
}

// The field at offset.
template <typename T>
T At(const QByteArray& bytes, int offset) {
  T value;
  std::memcpy(&value, bytes.constData() + offset, sizeof(T));
  return value;
}

inline QByteArray FileBytes(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Gives volume countX x countY x countZ voxels (i, j, k): the columns for
// which exists holds, voxel (i, j, k) = value(i, j, k).
inline void MakeVolume(T3DInterpol& volume, int countX, int countY, int countZ,
                       const std::function<bool(int i, int k)>& exists,
                       const std::function<uint8_t(int i, int j, int k)>& value) {
  ASSERT_TRUE(volume.createiMap(countX, countZ));
  for (int i = 0; i < countX; ++i)
    for (int k = 0; k < countZ; ++k) volume.SetMapAt(i, k, exists(i, k) ? 1 : 0);
  ASSERT_TRUE(volume.createiPnt(countY));
  for (int i = 0; i < countX; ++i)
    for (int k = 0; k < countZ; ++k)
      if (uint8_t* column = volume.Column(i, k))
        for (int j = 0; j < countY; ++j) column[j] = value(i, j, k);
}

}  // namespace volume_test_support
