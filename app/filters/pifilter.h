// The binary interface between a host and Photoshop-compatible filter modules: the filter
// record, the selectors, the callback suites and the result codes, as the vendor's
// published plug-in SDK lays them out. Structures are packed to 4 bytes like the SDK's
// Windows headers, so that 64-bit modules built against that SDK find every field where
// they expect it; the static_asserts pin the 64-bit offsets.
#pragma once

#include <cstddef>
#include <cstdint>

// Four-character code as the SDK compares it.
constexpr uint32_t PIFourCC(const char (&code)[5]) {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
         (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

#pragma pack(push, 4)

extern "C" {

using PIBoolean = uint8_t;
using PIFixed = int32_t;  // 16.16 fixed point
using PIOSErr = int16_t;
using PIType = uint32_t;  // four-character code, first character in the top byte
using PIHandle = char**;

enum : int16_t {
  filterSelectorAbout = 0,
  filterSelectorParameters = 1,
  filterSelectorPrepare = 2,
  filterSelectorStart = 3,
  filterSelectorContinue = 4,
  filterSelectorFinish = 5,
};

enum : int16_t {
  piNoErr = 0,
  piParamErr = -50,
  piMemFullErr = -108,
  piUserCanceledErr = -128,
  piFilterBadParameters = -30100,
};

enum : int16_t { plugInModeRGBColor = 3 };
enum : int16_t { filterCaseFlatImageNoSelection = 1, filterCaseFlatImageWithSelection = 2 };
enum : int16_t { plugInWantsEdgeReplication = -1 };

struct PIPoint16 {
  int16_t v, h;
};
struct PIRect16 {
  int16_t top, left, bottom, right;
};
struct PIVRect {
  int32_t top, left, bottom, right;
};
struct PIRGBColor {
  uint16_t red, green, blue;
};
struct PIMonitor {
  PIFixed gamma, redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY, ambient;
};

// Windows keeps the owner window here; the host also keeps it zero-filled to its full size.
struct PIPlatformData {
  intptr_t hwnd;
  uint8_t reserved[256 - sizeof(intptr_t)];
};

struct PIBuffer;  // opaque to the filter
using PIBufferID = PIBuffer*;

using TestAbortProc = PIBoolean (*)();
using ProgressProc = void (*)(int32_t done, int32_t total);
using AdvanceStateProc = PIOSErr (*)();

struct PIBufferProcs {
  int16_t bufferProcsVersion;
  int16_t numBufferProcs;
  PIOSErr (*allocateProc)(int32_t size, PIBufferID* bufferID);
  char* (*lockProc)(PIBufferID bufferID, PIBoolean moveHigh);
  void (*unlockProc)(PIBufferID bufferID);
  void (*freeProc)(PIBufferID bufferID);
  int32_t (*spaceProc)();
};

struct PIHandleProcs {
  int16_t handleProcsVersion;
  int16_t numHandleProcs;
  PIHandle (*newProc)(int32_t size);
  void (*disposeProc)(PIHandle h);
  int32_t (*getSizeProc)(PIHandle h);
  PIOSErr (*setSizeProc)(PIHandle h, int32_t newSize);
  char* (*lockProc)(PIHandle h, PIBoolean moveHigh);
  void (*unlockProc)(PIHandle h);
  void (*recoverSpaceProc)(int32_t size);
};

// One plane of samples for the image services: data points at the sample of
// (bounds.top, bounds.left); rowBytes and colBytes step down and right.
struct PSImagePlane {
  void* data;
  PIRect16 bounds;
  int32_t rowBytes;
  int32_t colBytes;
};

// For every destination sample of area (row-major), coords holds its source position in
// 16.16 fixed point: one horizontal coordinate (1-D, the row stays the same) or a
// vertical and a horizontal coordinate (2-D).
using PIResampleProc = PIOSErr (*)(PSImagePlane* source, PSImagePlane* destination, PIRect16* area,
                                   PIFixed* coords, int16_t method);

struct PIImageServicesProcs {
  int16_t imageServicesProcsVersion;
  int16_t numImageServicesProcs;
  PIResampleProc interpolate1DProc;
  PIResampleProc interpolate2DProc;
};

using GetPropertyProc = PIOSErr (*)(PIType signature, PIType key, int32_t index,
                                    intptr_t* simpleProperty, PIHandle* complexProperty);
using SetPropertyProc = PIOSErr (*)(PIType signature, PIType key, int32_t index,
                                    intptr_t simpleProperty, PIHandle complexProperty);

struct PIPropertyProcs {
  int16_t propertyProcsVersion;
  int16_t numPropertyProcs;
  GetPropertyProc getPropertyProc;
  SetPropertyProc setPropertyProc;
};

enum : int16_t {
  plugIncolorServicesChooseColor = 0,
  plugIncolorServicesConvertColor = 1,
  plugIncolorServicesSamplePoint = 2,
  plugIncolorServicesGetSpecialColor = 3,
};
enum : int16_t {
  plugIncolorServicesChosenSpace = -1,
  plugIncolorServicesRGBSpace = 0,
  plugIncolorServicesCMYKSpace = 2,
  plugIncolorServicesGraySpace = 4,
};
enum : int32_t { plugIncolorServicesForegroundColor = 0, plugIncolorServicesBackgroundColor = 1 };

struct PIColorServicesInfo {
  int32_t infoSize;
  int16_t selector;
  int16_t sourceSpace;
  int16_t resultSpace;
  PIBoolean resultGamutInfoValid;
  PIBoolean resultInGamut;
  void* reservedSourceSpaceInfo;
  void* reservedResultSpaceInfo;
  int16_t colorComponents[4];
  void* reserved;
  union {
    uint8_t* pickerPrompt;  // Pascal string
    PIPoint16* globalSamplePoint;
    int32_t specialColorID;
  } selectorParameter;
};
// The smallest record a 32-bit module passes; anything shorter is refused.
constexpr int32_t kColorServicesInfoMinSize = 36;

using ColorServicesProc = PIOSErr (*)(PIColorServicesInfo* info);

struct PSPixelMap {
  int32_t version;
  PIVRect bounds;
  int32_t imageMode;
  int32_t rowBytes;
  int32_t colBytes;
  int32_t planeBytes;
  void* baseAddr;
};

using DisplayPixelsProc = PIOSErr (*)(const PSPixelMap* source, const PIVRect* srcRect,
                                      int32_t dstRow, int32_t dstCol, void* platformContext);

struct FilterRecord {
  int32_t serialNumber;
  TestAbortProc abortProc;
  ProgressProc progressProc;
  PIHandle parameters;
  PIPoint16 imageSize;
  int16_t planes;
  PIRect16 filterRect;
  PIRGBColor background;
  PIRGBColor foreground;
  int32_t maxSpace;
  int32_t bufferSpace;
  PIRect16 inRect;
  int16_t inLoPlane, inHiPlane;
  PIRect16 outRect;
  int16_t outLoPlane, outHiPlane;
  void* inData;
  int32_t inRowBytes;
  void* outData;
  int32_t outRowBytes;
  PIBoolean isFloating;
  PIBoolean haveMask;
  PIBoolean autoMask;
  PIRect16 maskRect;
  void* maskData;
  int32_t maskRowBytes;
  uint8_t backColor[4];
  uint8_t foreColor[4];
  uint32_t hostSig;
  void* hostProc;
  int16_t imageMode;
  PIFixed imageHRes, imageVRes;
  PIPoint16 floatCoord;
  PIPoint16 wholeSize;
  PIMonitor monitor;
  PIPlatformData* platformData;
  PIBufferProcs* bufferProcs;
  void* resourceProcs;
  void* processEvent;
  DisplayPixelsProc displayPixels;
  PIHandleProcs* handleProcs;
  PIBoolean supportsDummyChannels;
  PIBoolean supportsAlternateLayouts;
  int16_t wantLayout;
  int16_t filterCase;
  int16_t dummyPlaneValue;
  void* premiereHook;
  AdvanceStateProc advanceState;
  PIBoolean supportsAbsolute;
  PIBoolean wantsAbsolute;
  GetPropertyProc getPropertyObsolete;
  PIBoolean cannotUndo;
  PIBoolean supportsPadding;
  int16_t inputPadding, outputPadding, maskPadding;
  uint8_t samplingSupport;
  uint8_t reservedByte;
  PIFixed inputRate, maskRate;
  ColorServicesProc colorServices;
  int16_t inLayerPlanes, inTransparencyMask, inLayerMasks, inInvertedLayerMasks, inNonLayerPlanes;
  int16_t outLayerPlanes, outTransparencyMask, outLayerMasks, outInvertedLayerMasks,
      outNonLayerPlanes;
  int16_t absLayerPlanes, absTransparencyMask, absLayerMasks, absInvertedLayerMasks,
      absNonLayerPlanes;
  int16_t inPreDummyPlanes, inPostDummyPlanes, outPreDummyPlanes, outPostDummyPlanes;
  int32_t inColumnBytes, inPlaneBytes, outColumnBytes, outPlaneBytes;
  PIImageServicesProcs* imageServicesProcs;
  PIPropertyProcs* propertyProcs;
  int16_t inTileHeight, inTileWidth;
  PIPoint16 inTileOrigin;
  int16_t absTileHeight, absTileWidth;
  PIPoint16 absTileOrigin;
  int16_t outTileHeight, outTileWidth;
  PIPoint16 outTileOrigin;
  int16_t maskTileHeight, maskTileWidth;
  PIPoint16 maskTileOrigin;
  void* descriptorParameters;
  uint8_t* errorString;
  void* channelPortProcs;
  void* documentInfo;
  void* sSPBasic;
  void* plugInRef;
  int32_t depth;
  PIHandle iccProfileData;
  int32_t iccProfileSize;
  int32_t canUseICCProfiles;
  uint8_t reserved[54];
};

// The entry point every filter exports.
using PIFilterEntry = void (*)(int16_t selector, FilterRecord* record, intptr_t* data,
                               int16_t* result);

}  // extern "C"

#pragma pack(pop)

#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(PIPlatformData) == 256);
static_assert(sizeof(PIBufferProcs) == 44 && offsetof(PIBufferProcs, spaceProc) == 36);
static_assert(sizeof(PIHandleProcs) == 60 && offsetof(PIHandleProcs, recoverSpaceProc) == 52);
static_assert(sizeof(PSImagePlane) == 24 && offsetof(PSImagePlane, rowBytes) == 16);
static_assert(sizeof(PIImageServicesProcs) == 20);
static_assert(sizeof(PIPropertyProcs) == 20);
static_assert(offsetof(PIColorServicesInfo, colorComponents) == 28 &&
              offsetof(PIColorServicesInfo, selectorParameter) == 44 &&
              sizeof(PIColorServicesInfo) == 52);
static_assert(offsetof(PSPixelMap, baseAddr) == 36);
static_assert(offsetof(FilterRecord, abortProc) == 4);
static_assert(offsetof(FilterRecord, imageSize) == 28);
static_assert(offsetof(FilterRecord, filterRect) == 34);
static_assert(offsetof(FilterRecord, maxSpace) == 56);
static_assert(offsetof(FilterRecord, inRect) == 64);
static_assert(offsetof(FilterRecord, inData) == 88);
static_assert(offsetof(FilterRecord, outData) == 100);
static_assert(offsetof(FilterRecord, isFloating) == 112);
static_assert(offsetof(FilterRecord, maskRect) == 116);
static_assert(offsetof(FilterRecord, maskData) == 124);
static_assert(offsetof(FilterRecord, backColor) == 136);
static_assert(offsetof(FilterRecord, hostSig) == 144);
static_assert(offsetof(FilterRecord, imageMode) == 156);
static_assert(offsetof(FilterRecord, imageHRes) == 160);
static_assert(offsetof(FilterRecord, wholeSize) == 172);
static_assert(offsetof(FilterRecord, platformData) == 216);
static_assert(offsetof(FilterRecord, handleProcs) == 256);
static_assert(offsetof(FilterRecord, filterCase) == 268);
static_assert(offsetof(FilterRecord, advanceState) == 280);
static_assert(offsetof(FilterRecord, getPropertyObsolete) == 292);
static_assert(offsetof(FilterRecord, inputPadding) == 302);
static_assert(offsetof(FilterRecord, inputRate) == 312);
static_assert(offsetof(FilterRecord, colorServices) == 320);
static_assert(offsetof(FilterRecord, absNonLayerPlanes) == 356);
static_assert(offsetof(FilterRecord, inColumnBytes) == 368);
static_assert(offsetof(FilterRecord, imageServicesProcs) == 384);
static_assert(offsetof(FilterRecord, propertyProcs) == 392);
static_assert(offsetof(FilterRecord, maskTileOrigin) == 428);
static_assert(offsetof(FilterRecord, descriptorParameters) == 432);
static_assert(offsetof(FilterRecord, depth) == 480);
static_assert(offsetof(FilterRecord, canUseICCProfiles) == 496);
static_assert(sizeof(FilterRecord) == 556);
#endif
