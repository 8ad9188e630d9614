#pragma once
// The memory figures the 3D view's gates compare with: free physical memory,
// the heap in use and whether the process is a 32-bit one on a 64-bit system
// (which raises the limit of an interpolation run). Replaceable in tests.
//
// A gate grants available = min(FreePhysicalMB, limit - (HeapUsedMB + 400))
// MB, limit 2048 MB, or 3800 MB for a run in a 32-bit process on a 64-bit
// system. Linux grants large allocations it cannot back, so the gate, not a
// failed allocation, is what keeps a volume within the machine.
//
// Threads: any.

#include <cstdint>

class IMemoryStatus {
public:
  virtual ~IMemoryStatus() = default;
  // Free physical memory in whole MB (rounded).
  virtual int64_t FreePhysicalMB() const = 0;
  // Memory the program's heap holds in whole MB.
  virtual int64_t HeapUsedMB() const = 0;
  // The process is a 32-bit one on a 64-bit system.
  virtual bool IsWow64Process() const = 0;
};

// This machine: "MemAvailable" of /proc/meminfo (0 when it cannot be read),
// glibc's mallinfo2 (bytes in use plus mapped blocks; the sanitizer's
// allocator in a sanitizer build), never a 32-bit process.
IMemoryStatus& SystemMemoryStatus();

// The memory limits of the gates, MB.
constexpr int64_t MemoryLimitMB = 2048;
constexpr int64_t MemoryLimitWow64MB = 3800;
// What the gate keeps back for the program beside its heap, MB.
constexpr int64_t MemoryReserveMB = 400;

// min(FreePhysicalMB, limit - (HeapUsedMB + 400)).
int64_t AvailableMemoryMB(const IMemoryStatus& status, int64_t limitMB);
// The limit of an interpolation run: 3800 MB in a 32-bit process on a 64-bit
// system, else 2048 MB.
int64_t RunMemoryLimitMB(const IMemoryStatus& status);
