/* The effect plug-in interface: the one C header shared by the host and every *.zdl
   library (descriptor exports, commands, process record, services and messages). */
#ifndef TESSALINE_ZDL_H
#define TESSALINE_ZDL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ZDL_STATIC_ASSERT(cond, text) static_assert(cond, text)
extern "C" {
#else
#define ZDL_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

/* Export names looked up with dlsym. ZDLDESC is a data export holding a pointer to the
   descriptor; hosts read it first and call ZDLGETDESC only when it is absent. */
#define ZDL_EXPORT_DESC "ZDLDESC"
#define ZDL_EXPORT_GETDESC "ZDLGETDESC"
#define ZDL_EXPORT_PROCESS "ZDLPROCESS"

typedef const char* (*ZdlGetDescFn)(void);
typedef int32_t (*ZdlProcessFn)(void* data, int32_t command);

/* Commands: the second argument of ZDLPROCESS. */
enum {
  ZDL_BEGIN = 4493,  /* data: EffectRecord*                          */
  ZDL_PARAMS = 4494, /* data: 97-byte copy of the ParameterBlock      */
  ZDL_BUTTON = 4495, /* data: int32_t* with the 1-based button number */
  ZDL_RUN = 4496,    /* data: EffectRecord*                          */
  ZDL_END = 4497,    /* data: null                                    */
  ZDL_CLICK = 4498,  /* data: EffectClick*                            */
  ZDL_RESET = 4499   /* data: null                                    */
};

/* Messages from a plug-in to the host's window. */
enum {
  ZDLM_PREVIEW = 5493,
  ZDLM_OK = 5494,
  ZDLM_CANCEL = 5495,
  ZDLM_NEWCANVAS = 5496,   /* E = width, lParam = height; result: canvas pixels or 0 */
  ZDLM_SETCONTROL = 5497,  /* E = parameter number, sub = ZDLS_ code, lParam = value */
  ZDLM_PROGRESS = 5498,    /* E = rows finished; result 1 asks the plug-in to stop    */
  ZDLM_PROGRESSMAX = 5499, /* E = maximum                                             */
  ZDLM_LIVEON = 5500,
  ZDLM_LIVEOFF = 5501
};

/* Sub-commands of ZDLM_SETCONTROL (bits 16-31 of wParam). */
enum {
  ZDLS_VALUE = 0,
  ZDLS_TEXT = 1,
  ZDLS_MIN = 2,
  ZDLS_MAX = 3,
  ZDLS_STEP = 4,
  ZDLS_DECIMALS = 5,
  ZDLS_VISIBLE = 6,
  ZDLS_ENABLED = 7
};

/* Parameter types, by descriptor letter. */
enum {
  ParNone = 0,
  ParInt = 1,    /* "I" */
  ParFloat = 2,  /* "F" */
  ParButton = 3, /* "B" */
  ParText = 4,   /* "T" */
  ParCheck = 5,  /* "C" */
  ParSlider = 6, /* "S" */
  ParList = 7,   /* "L" */
  ParColor = 8,  /* "O" */
  ParPoint = 9,  /* "P" */
  ParImage = 10  /* "G" */
};

/* The parameter type a descriptor entry's first letter selects. */
static inline int ZdlParamType(char letter) {
  switch (letter) {
    case 'I':
      return ParInt;
    case 'F':
      return ParFloat;
    case 'B':
      return ParButton;
    case 'T':
      return ParText;
    case 'C':
      return ParCheck;
    case 'S':
      return ParSlider;
    case 'L':
      return ParList;
    case 'O':
      return ParColor;
    case 'P':
      return ParPoint;
    case 'G':
      return ParImage;
    default:
      return ParNone;
  }
}

/* wParam carries E in bits 0-15 and the sub-command in bits 16-31. */
#define ZDL_WPARAM(e, sub) \
  ((uintptr_t)(((uint32_t)(e)&0xFFFFu) | (((uint32_t)(sub)&0xFFFFu) << 16)))

/* The host's message sink standing for its main window. send is handled at once on the
   calling thread (and may call the plug-in again); post is queued and handled later. */
typedef struct ZdlWindow ZdlWindow;
struct ZdlWindow {
  intptr_t (*send)(ZdlWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  void (*post)(ZdlWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
};

/* Host services, arguments row before column. */
typedef uint32_t (*ZdlGetPixelFn)(int32_t y, int32_t x);
typedef void (*ZdlPutPixelFn)(uint32_t value, int32_t y, int32_t x);
typedef int32_t (*ZdlReportProgressFn)(int32_t rows);
typedef void (*ZdlSetProgressMaxFn)(int32_t n);

typedef struct EffectServices {
  ZdlGetPixelFn GetSrcPixel;
  ZdlGetPixelFn GetSrcMask;
  ZdlPutPixelFn PutDstPixel;
  ZdlPutPixelFn PutDstMask;
  ZdlGetPixelFn GetSrcPixelClamped;
  ZdlGetPixelFn GetSrcMaskClamped;
  ZdlPutPixelFn PutDstPixelClamped;
  ZdlPutPixelFn PutDstMaskClamped;
  ZdlReportProgressFn ReportProgress;
  ZdlSetProgressMaxFn SetProgressMax;
} EffectServices;

/* One open image window as the plug-ins see it. */
typedef struct EffectImage {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
} EffectImage;

/* The process record, owned by the host. Field order and integer widths are fixed;
   pointers are native. */
typedef struct EffectRecord {
  ZdlWindow* window;
  uint32_t* src;
  uint32_t* dst;
  int32_t width;
  int32_t height;
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t masked;
  int32_t progress;
  int32_t fore_color;
  int32_t back_color;
  const int32_t* cos_table;
  const int32_t* sin_table;
  const int32_t* tan_table;
  EffectImage* images;
  int32_t image_number;
  int32_t palette_count;
  int32_t* palette;
  int32_t thumbnail;
  EffectServices services;
  int32_t reserved;
  uint32_t* canvas;
  int32_t canvas_width;
  int32_t canvas_height;
} EffectRecord;

/* Click position as fractions of (width - 1) and (height - 1) in 1/65535 steps. */
typedef struct EffectClick {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t right_button;
  int32_t on_thumbnail;
} EffectClick;

/* Parameter values packed without gaps, little-endian: 4 bytes per integer-like
   parameter, 8 (a double) per ParFloat. ZDL_PARAMS passes 97 bytes: the block and one
   byte of the host's own. */
#define ZDL_PARAMETER_BLOCK_SIZE 96
#define ZDL_PARAMETER_COPY_SIZE 97
typedef struct ParameterBlock {
  unsigned char bytes[ZDL_PARAMETER_BLOCK_SIZE];
} ParameterBlock;

ZDL_STATIC_ASSERT(sizeof(EffectClick) == 24, "EffectClick is six int32");
ZDL_STATIC_ASSERT(sizeof(ParameterBlock) == 96, "ParameterBlock is 96 bytes");
ZDL_STATIC_ASSERT(sizeof(EffectServices) == 10 * sizeof(void*), "ten services");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, window) == 0, "record layout");

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
ZDL_STATIC_ASSERT(sizeof(EffectImage) == 16, "EffectImage layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, src) == 8, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, dst) == 16, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, width) == 24, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, height) == 28, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, left) == 32, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, top) == 36, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, right) == 40, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, bottom) == 44, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, masked) == 48, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, progress) == 52, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, fore_color) == 56, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, back_color) == 60, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, cos_table) == 64, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, sin_table) == 72, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, tan_table) == 80, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, images) == 88, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, image_number) == 96, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, palette_count) == 100, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, palette) == 104, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, thumbnail) == 112, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, services) == 120, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, reserved) == 200, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, canvas) == 208, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, canvas_width) == 216, "record layout");
ZDL_STATIC_ASSERT(offsetof(EffectRecord, canvas_height) == 220, "record layout");
ZDL_STATIC_ASSERT(sizeof(EffectRecord) == 224, "record layout");
#endif

#ifdef __cplusplus
}
#endif

#endif
