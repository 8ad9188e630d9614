#include "platform/rtl/vector_state.h"

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
__attribute__((target("avx"))) void ZeroUpperAvx() { __builtin_ia32_vzeroupper(); }
}  // namespace

void ClearUpperVectorState() {
  // The registers' lower halves, all the baseline code uses, stay as they are.
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) ZeroUpperAvx();
}
#else
void ClearUpperVectorState() {}
#endif
