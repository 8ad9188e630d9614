/*
 * Measures free system memory and the program's heap through one shared object and turns such
 * figures into the megabytes a gate may grant. The last two functions use only the IMemoryStatus
 * interface, so a substitute object goes through the same arithmetic.
 */
#include "view3d/memory_status.h"

#include "platform/rtl/rounding.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes it has handed out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr long double kBytesPerMB = 1048576.0L;

class TSystemMemoryStatus final : public IMemoryStatus {
public:
  int64_t FreePhysicalMB() const override {
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    // "MemAvailable:   20502296 kB"
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (!line.startsWith("MemAvailable:")) continue;
      bool ok = false;
      const qlonglong kb = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
      return ok ? Round(kb * 1024.0L / kBytesPerMB) : 0;
    }
    return 0;
  }
  int64_t HeapUsedMB() const override {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator serves the program's blocks there.
    const size_t bytes = __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // glibc leaves blocks it maps individually out of uordblks, so hblkhd is added to count large
    // allocations too.
    const size_t bytes = info.uordblks + info.hblkhd;
#endif
    return Trunc(static_cast<long double>(bytes) / kBytesPerMB);
  }
  bool IsWow64Process() const override { return false; }
};

}  // namespace

IMemoryStatus& SystemMemoryStatus() {
  static TSystemMemoryStatus status;
  return status;
}

int64_t AvailableMemoryMB(const IMemoryStatus& status, int64_t limitMB) {
  // The result can be negative: with a limit of 2048 and 1700 MB in use, the second term is 2048 -
  // 2100 = -52.
  return std::min(status.FreePhysicalMB(), limitMB - (status.HeapUsedMB() + MemoryReserveMB));
}

int64_t RunMemoryLimitMB(const IMemoryStatus& status) {
  return status.IsWow64Process() ? MemoryLimitWow64MB : MemoryLimitMB;
}
