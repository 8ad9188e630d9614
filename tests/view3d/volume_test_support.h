#pragma once
// What the volume's tests share: fixed memory figures for the gates, and the
// little-endian fields and files of the model file tests.

#include "profiledata/digit_edit.h"
#include "scene3d/objects.h"
#include "view3d/gl3d_form.h"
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

// The window's frame and interpolation box made known, whatever the scene
// filling chose: the box 10 m (px) x 2 m deep x 4 m (py) around (5, -1, 2) on
// a cube of edge 1, all of it selected (the depth selector from 0.3
// thousandths above its end, as the start sets it), steps 0.2, 0.01 and 0.2 m:
// a grid of 20 x 200 x 50.
inline void SelectKnownBox(Tgl3DForm& view) {
  view.DummyCube1->SetCubeSize(1);
  view.Xmin = 0, view.Xmax = 10, view.Ymin = -2, view.Ymax = 0, view.Zmin = 0, view.Zmax = 4;
  view.X0 = 5, view.Y0 = -1, view.Z0 = 2;
  // The box centre is where the scene's container stands (the window reads
  // it back from there whenever the axes are rebuilt).
  view.DummyCube1->Position()->SetPoint(view.X0, view.Y0, view.Z0);
  view.GetKxyz();
  const auto select = [](TRangeSelector& selector, double from, double to) {
    selector.SetMin(from);
    selector.SetMax(to);
    selector.SetSelStart(from);
    selector.SetSelEnd(to);
  };
  select(*view.TBYZPosition, -500, 500);
  select(*view.TBXZPosition, -499.7, 500);
  select(*view.TBXYPosition, -500, 500);
  view.dStepYEdit->SetMinVal(0.001L);
  view.dStepXEdit->SetValueReal(0.2L);
  view.dStepYEdit->SetValueReal(0.01L);
  view.dStepZEdit->SetValueReal(0.2L);
  view.SetupInterpolationGrid();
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
