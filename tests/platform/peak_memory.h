#pragma once
// The memory a piece of work takes, as the tests of readers that must refuse a
// file claiming gigabytes measure it.

#include <fstream>
#include <functional>
#include <string>

namespace peak_memory {

// The largest peak of resident memory while work runs, above what the process
// held before it, in megabytes. Writing 5 to clear_refs sets the kernel's
// high-water mark back to the present.
inline long PeakGrowthMb(const std::function<void()>& work) {
  const auto statusKb = [](const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1L;
  };
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = statusKb("VmRSS:");
  work();
  return (statusKb("VmHWM:") - before) / 1024;
}

}  // namespace peak_memory
