#pragma once
// What the volume's tests share: fixed memory figures for the gates, and the
// little-endian fields and files of the model file tests.

#include "view3d/memory_status.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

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

}  // namespace volume_test_support
