/* Small effect libraries for the host's tests, and what each one records of the calls it
   received. A test keeps its own handle on a library so that the record outlives the
   host's unloading and can be read with dlsym(TESTFX_SEEN). */
#ifndef TESSALINE_TESTFX_H
#define TESSALINE_TESTFX_H

#include <stdint.h>

#include "zdl.h"

#define TESTFX_SEEN_EXPORT "TESTFX_SEEN"
#define TESTFX_MAX_IMAGES 4

typedef struct TestFxSeen {
  int32_t begins, params, runs, ends, clicks, buttons, resets;
  unsigned char lastParams[ZDL_PARAMETER_COPY_SIZE];
  EffectRecord lastRun; /* the record as the last ZDL_RUN found it */
  EffectImage images[TESTFX_MAX_IMAGES];
  EffectClick lastClick;
  int32_t rowsDone;      /* rows the last run finished */
  intptr_t canvasAnswer; /* what ZDLM_NEWCANVAS answered */
} TestFxSeen;

#endif
