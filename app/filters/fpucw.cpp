// x87 control word access; other processors keep their defaults.
#include "filters/fpucw.h"

uint16_t GetFPUCW() {
#if defined(__i386__) || defined(__x86_64__)
  uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
#else
  return 0x037F;
#endif
}

void SetFPUCW(uint16_t word) {
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(word));
#else
  (void)word;
#endif
}
