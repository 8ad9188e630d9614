#pragma once
// The bytes a piece of work reads from files, as the tests of readers that
// must decide from a file's head how much of it to read count them.

#include <fstream>
#include <functional>
#include <string>

namespace bytes_read {

// What the process read through read calls while work ran, in megabytes
// (the kernel's rchar: page-cache and sparse-file reads count too).
inline long BytesReadMb(const std::function<void()>& work) {
  const auto rchar = [] {
    std::ifstream io("/proc/self/io");
    std::string line;
    while (std::getline(io, line))
      if (line.rfind("rchar:", 0) == 0) return std::stoll(line.substr(6));
    return -1LL;
  };
  const long long before = rchar();
  work();
  return static_cast<long>((rchar() - before) >> 20);
}

}  // namespace bytes_read
