// The binary interface between a host and Photoshop-compatible filter modules: the filter
// record, the selectors, the callback suites and the result codes, as the vendor's
// published plug-in SDK lays them out. Only the filter record is packed to 4 bytes (the
// SDK packs its filter header on Windows); the suites, the colour-services record and the
// pixel map come from its general header, which keeps natural alignment, so on 64-bit
// their pointers sit on 8-byte boundaries. The static_asserts pin the offsets modules
// built by others read, for 32-bit and 64-bit builds alike.
#pragma once

#include <cstddef>
#include <cstdint>

// Four-character code as the SDK compares it.
constexpr uint32_t PIFourCC(const char (&code)[5]) {
  // Each character goes through uint8_t first, so that one above 0x7F is not sign-extended over
  // the higher bytes. "wx86" becomes 0x77783836. The array bound of 5 admits exactly four
  // characters and the terminator, so a literal of another length does not compile.
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
         (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

extern "C" {

using PIBoolean = uint8_t;
using PIFixed = int32_t;  // 16.16 fixed point
using PIOSErr = int16_t;
using PIType = uint32_t;  // four-character code, first character in the top byte
using PIHandle = char**;

// The underlying type matches the selector parameter of PIFilterEntry. The numbers cross the
// binary interface, so they must not be renumbered or reordered.
enum : int16_t {
  filterSelectorAbout = 0,
  filterSelectorParameters = 1,
  filterSelectorPrepare = 2,
  filterSelectorStart = 3,
  filterSelectorContinue = 4,
  filterSelectorFinish = 5,
};

// These fit the 16-bit result that a filter writes through its result pointer and that callbacks
// return as PIOSErr; the lowest, -30100, is still above -32768.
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

// The vertical coordinate comes first, so an initialiser written as {x, y} would swap the two
// without any compile error.
struct PIPoint16 {
  int16_t v, h;
};
// Edges are in the order top, left, bottom, right, not left, top. At 16 bits a coordinate cannot
// exceed 32767.
struct PIRect16 {
  int16_t top, left, bottom, right;
};
// The same edge order as PIRect16 but with 32-bit members, so the two must be converted member by
// member; a pointer cast would read two edges as one.
struct PIVRect {
  int32_t top, left, bottom, right;
};
struct PIRGBColor {
  uint16_t red, green, blue;
};
// Ten fixed-point values, 40 bytes in both builds. A value of 1.0 is stored as 65536 and 0.5 as
// 32768.
struct PIMonitor {
  PIFixed gamma, redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY, ambient;
};

// Windows keeps the owner window here; the host also keeps it zero-filled to its full size.
struct PIPlatformData {
  intptr_t hwnd;
  // Fills the record up to 256 bytes whatever the pointer size: 248 bytes follow an 8-byte hwnd
  // and 252 follow a 4-byte one.
  uint8_t reserved[256 - sizeof(intptr_t)];
};

struct PIBuffer;  // opaque to the filter
using PIBufferID = PIBuffer*;

using TestAbortProc = PIBoolean (*)();
using ProgressProc = void (*)(int32_t done, int32_t total);
using AdvanceStateProc = PIOSErr (*)();

// Modules call these by position, so the order is part of the interface. Five pointers follow the
// two 16-bit fields: 8 + 5 * 8 = 48 bytes on 64-bit, where 4 bytes of padding precede the first
// pointer, and 4 + 5 * 4 = 24 on 32-bit.
struct PIBufferProcs {
  int16_t bufferProcsVersion;
  int16_t numBufferProcs;
  // The identifier comes back through bufferID and the return value is the error code, unlike
  // newProc in the handle suite, which has only its returned handle to report with.
  PIOSErr (*allocateProc)(int32_t size, PIBufferID* bufferID);
  char* (*lockProc)(PIBufferID bufferID, PIBoolean moveHigh);
  void (*unlockProc)(PIBufferID bufferID);
  void (*freeProc)(PIBufferID bufferID);
  int32_t (*spaceProc)();
};

// Seven pointers after the two 16-bit fields, giving 64 bytes on 64-bit and 32 on 32-bit. A
// PIHandle points to a pointer to the block, so the block can move on a resize while the handle a
// module holds stays the same.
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
  // The sample at (row, col) is at data + (row - top) * rowBytes + (col - left) * colBytes. With
  // bounds starting at (10, 20), rowBytes 300 and colBytes 3, sample (12, 25) is 2 * 300 + 5 * 3 =
  // 615 bytes in. The subtraction matters: data does not stand for row 0, column 0.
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

// Both members have the same type, so swapping them would compile. They read coords differently:
// for an area of four samples the 1-D one takes four values and the 2-D one takes eight.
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

// The getter returns its values through two pointers, while the setter takes them directly. The
// simple value is an intptr_t, so its width follows the build and the variable passed to the
// getter must be a full intptr_t.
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
// The values are not consecutive: 1 and 3 have no name here, so a check by range alone would let
// through spaces that are not listed.
enum : int16_t {
  plugIncolorServicesChosenSpace = -1,
  plugIncolorServicesRGBSpace = 0,
  plugIncolorServicesCMYKSpace = 2,
  plugIncolorServicesGraySpace = 4,
};
// Based on int32_t, unlike the enums above, to match specialColorID in the record below.
enum : int32_t { plugIncolorServicesForegroundColor = 0, plugIncolorServicesBackgroundColor = 1 };

// The one record carries both the request and the answer. The size, three 16-bit fields and two
// flags take 12 bytes, so the first pointer is at 12 on 32-bit and, after 4 bytes of padding, at
// 16 on 64-bit.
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
  // The selector tells which member is in use. On 64-bit the union is 8 bytes but specialColorID
  // covers only 4 of them, so after an ID has been stored the pointer members must not be read.
  union {
    uint8_t* pickerPrompt;  // Pascal string
    PIPoint16* globalSamplePoint;
    int32_t specialColorID;
  } selectorParameter;
};
// The record as this build's modules pass it (36 bytes on 32-bit); anything shorter is
// refused.
constexpr int32_t kColorServicesInfoMinSize = int32_t(sizeof(PIColorServicesInfo));

using ColorServicesProc = PIOSErr (*)(PIColorServicesInfo* info);

// Nine 32-bit values, counting the four in bounds, take 36 bytes. The pointer follows directly on
// 32-bit and moves to 40 on 64-bit, because this record keeps natural alignment.
struct PSPixelMap {
  int32_t version;
  PIVRect bounds;
  int32_t imageMode;
  int32_t rowBytes;
  int32_t colBytes;
  int32_t planeBytes;
  void* baseAddr;
};

// The PICA basic suite (sSPBasic). This host offers no further suites: AcquireSuite
// answers every name with the documented "suite not found"; the memory blocks work.
using SPErr = int32_t;
// The codes made from characters are positive, since their first characters are below 0x80, while
// the out-of-memory code is negative. A failure is therefore detected by comparing with
// kSPNoError, not by testing for a negative value.
enum : int32_t {
  kSPNoError = 0,
  kSPOutOfMemoryError = -108,
  kSPUnimplementedError = int32_t(PIFourCC("!IMP")),
  kSPBadParameterError = int32_t(PIFourCC("Parm")),
  kSPSuiteNotFoundError = int32_t(PIFourCC("S!Fd")),
};

// Unlike the suites above, this one has no version or count in front: it is seven pointers and
// nothing else, 56 bytes on 64-bit and 28 on 32-bit.
struct SPBasicSuite {
  SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
  SPErr (*ReleaseSuite)(const char* name, int32_t version);
  // An SPBoolean, returned in the whole register so that callers reading more of it
  // than the byte still see 0 or 1.
  int32_t (*IsEqual)(const char* token1, const char* token2);
  SPErr (*AllocateBlock)(size_t size, void** block);
  SPErr (*FreeBlock)(void* block);
  // The resulting block is reported through newBlock, so a caller must go on with that address and
  // not assume that the old one still holds.
  SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newBlock);
  SPErr (*Undefined)();
};

using DisplayPixelsProc = PIOSErr (*)(const PSPixelMap* source, const PIVRect* srcRect,
                                      int32_t dstRow, int32_t dstCol, void* platformContext);

#pragma pack(push, 4)
// With 4-byte packing a pointer may start at any multiple of 4: on 64-bit abortProc is at 4 and
// progressProc at 12, where natural alignment would give 8 and 16. Modules read fields by offset,
// so adding, removing or resizing one shifts everything behind it.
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
  // The two colours end at 54 on 64-bit, so 2 bytes of padding bring this field to 56. The
  // compiler inserts such gaps under 4-byte packing too, and they are part of the layout.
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
  // Three single-byte flags at 112 to 114 on 64-bit, then one byte of padding, because the 16-bit
  // members of maskRect need an even offset.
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
  // Embedded by value, so its 40 bytes lie in the record itself, from 176 to 216 on 64-bit;
  // platformData after it is only a pointer.
  PIMonitor monitor;
  PIPlatformData* platformData;
  PIBufferProcs* bufferProcs;
  // Suites with no type in this header are kept as void*. Their slots must stay, since they hold
  // the later fields at the right offsets.
  void* resourceProcs;
  void* processEvent;
  DisplayPixelsProc displayPixels;
  PIHandleProcs* handleProcs;
  // Two bytes and three 16-bit values fill exactly 8 bytes, so the pointer that follows needs no
  // padding.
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
  // These follow the two flags at 300 and 301 directly, at 302, 304 and 306 on 64-bit. The two
  // single bytes after them end at 310, and padding moves inputRate to 312.
  int16_t inputPadding, outputPadding, maskPadding;
  uint8_t samplingSupport;
  uint8_t reservedByte;
  PIFixed inputRate, maskRate;
  ColorServicesProc colorServices;
  // Fifteen 16-bit counts in three groups of five, in the order in, out, abs, from 328 to 358 on
  // 64-bit. The four dummy-plane counts end at 366, and 2 bytes of padding precede inColumnBytes
  // at 368.
  int16_t inLayerPlanes, inTransparencyMask, inLayerMasks, inInvertedLayerMasks, inNonLayerPlanes;
  int16_t outLayerPlanes, outTransparencyMask, outLayerMasks, outInvertedLayerMasks,
      outNonLayerPlanes;
  int16_t absLayerPlanes, absTransparencyMask, absLayerMasks, absInvertedLayerMasks,
      absNonLayerPlanes;
  int16_t inPreDummyPlanes, inPostDummyPlanes, outPreDummyPlanes, outPostDummyPlanes;
  int32_t inColumnBytes, inPlaneBytes, outColumnBytes, outPlaneBytes;
  PIImageServicesProcs* imageServicesProcs;
  PIPropertyProcs* propertyProcs;
  // Four groups of 8 bytes, each a height, a width and an origin. The order here is in, abs, out,
  // mask, whereas the plane counts above put out before abs.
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
  SPBasicSuite* sSPBasic;
  void* plugInRef;
  int32_t depth;
  // On 64-bit this pointer is at 484, which is not a multiple of 8, because depth takes only 4
  // bytes; it depends on the packing like the callbacks at the start.
  PIHandle iccProfileData;
  int32_t iccProfileSize;
  int32_t canUseICCProfiles;
  // Ends at 554 on 64-bit and 450 on 32-bit; 2 bytes of tail padding round the record up to 556
  // and 452, multiples of its 4-byte alignment.
  uint8_t reserved[54];
};
#pragma pack(pop)

// The entry point every filter exports.
using PIFilterEntry = void (*)(int16_t selector, FilterRecord* record, intptr_t* data,
                               int16_t* result);

}  // extern "C"

// These structs contain only fixed-width integers, so their sizes do not depend on the pointer
// size and the checks stand outside the conditional part.
static_assert(sizeof(PIRect16) == 8 && sizeof(PIPoint16) == 4 && sizeof(PIRGBColor) == 6);
static_assert(sizeof(PIMonitor) == 40);

#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(PIPlatformData) == 256);
// An offset of 8 also proves that the suite is naturally aligned: if it were moved inside the
// packed region, allocateProc would fall at 4 and the build would stop here.
static_assert(offsetof(PIBufferProcs, allocateProc) == 8 && offsetof(PIBufferProcs, lockProc) == 16 &&
              offsetof(PIBufferProcs, unlockProc) == 24 && offsetof(PIBufferProcs, freeProc) == 32 &&
              offsetof(PIBufferProcs, spaceProc) == 40 && sizeof(PIBufferProcs) == 48);
static_assert(offsetof(PIHandleProcs, newProc) == 8 && offsetof(PIHandleProcs, disposeProc) == 16 &&
              offsetof(PIHandleProcs, getSizeProc) == 24 &&
              offsetof(PIHandleProcs, setSizeProc) == 32 && offsetof(PIHandleProcs, lockProc) == 40 &&
              offsetof(PIHandleProcs, unlockProc) == 48 &&
              offsetof(PIHandleProcs, recoverSpaceProc) == 56 && sizeof(PIHandleProcs) == 64);
static_assert(offsetof(PSImagePlane, bounds) == 8 && offsetof(PSImagePlane, rowBytes) == 16 &&
              offsetof(PSImagePlane, colBytes) == 20 && sizeof(PSImagePlane) == 24);
static_assert(offsetof(PIImageServicesProcs, interpolate1DProc) == 8 &&
              offsetof(PIImageServicesProcs, interpolate2DProc) == 16 &&
              sizeof(PIImageServicesProcs) == 24);
static_assert(offsetof(PIPropertyProcs, getPropertyProc) == 8 &&
              offsetof(PIPropertyProcs, setPropertyProc) == 16 && sizeof(PIPropertyProcs) == 24);
static_assert(offsetof(PIColorServicesInfo, selector) == 4 &&
              offsetof(PIColorServicesInfo, resultGamutInfoValid) == 10 &&
              offsetof(PIColorServicesInfo, reservedSourceSpaceInfo) == 16 &&
              offsetof(PIColorServicesInfo, reservedResultSpaceInfo) == 24 &&
              offsetof(PIColorServicesInfo, colorComponents) == 32 &&
              offsetof(PIColorServicesInfo, reserved) == 40 &&
              offsetof(PIColorServicesInfo, selectorParameter) == 48 &&
              sizeof(PIColorServicesInfo) == 56);
// The gap between planeBytes at 32 and baseAddr at 40 is the 4 bytes of padding that packing would
// remove.
static_assert(offsetof(PSPixelMap, bounds) == 4 && offsetof(PSPixelMap, imageMode) == 20 &&
              offsetof(PSPixelMap, rowBytes) == 24 && offsetof(PSPixelMap, colBytes) == 28 &&
              offsetof(PSPixelMap, planeBytes) == 32 && offsetof(PSPixelMap, baseAddr) == 40);
static_assert(offsetof(SPBasicSuite, ReleaseSuite) == 8 && offsetof(SPBasicSuite, IsEqual) == 16 &&
              offsetof(SPBasicSuite, AllocateBlock) == 24 && offsetof(SPBasicSuite, FreeBlock) == 32 &&
              offsetof(SPBasicSuite, ReallocateBlock) == 40 &&
              offsetof(SPBasicSuite, Undefined) == 48 && sizeof(SPBasicSuite) == 56);
// From here on the offsets are those of the packed record with 8-byte pointers. A failing line
// points to a change between the last offset that still holds and the one named.
static_assert(offsetof(FilterRecord, abortProc) == 4);
static_assert(offsetof(FilterRecord, progressProc) == 12);
static_assert(offsetof(FilterRecord, parameters) == 20);
static_assert(offsetof(FilterRecord, imageSize) == 28);
static_assert(offsetof(FilterRecord, planes) == 32);
static_assert(offsetof(FilterRecord, filterRect) == 34);
static_assert(offsetof(FilterRecord, background) == 42);
static_assert(offsetof(FilterRecord, foreground) == 48);
static_assert(offsetof(FilterRecord, maxSpace) == 56);
static_assert(offsetof(FilterRecord, inRect) == 64);
static_assert(offsetof(FilterRecord, outRect) == 76);
static_assert(offsetof(FilterRecord, inData) == 88);
static_assert(offsetof(FilterRecord, inRowBytes) == 96);
static_assert(offsetof(FilterRecord, outData) == 100);
static_assert(offsetof(FilterRecord, outRowBytes) == 108);
static_assert(offsetof(FilterRecord, isFloating) == 112);
static_assert(offsetof(FilterRecord, maskRect) == 116);
static_assert(offsetof(FilterRecord, maskData) == 124);
static_assert(offsetof(FilterRecord, maskRowBytes) == 132);
static_assert(offsetof(FilterRecord, backColor) == 136);
static_assert(offsetof(FilterRecord, hostSig) == 144);
static_assert(offsetof(FilterRecord, hostProc) == 148);
static_assert(offsetof(FilterRecord, imageMode) == 156);
static_assert(offsetof(FilterRecord, imageHRes) == 160);
static_assert(offsetof(FilterRecord, wholeSize) == 172);
static_assert(offsetof(FilterRecord, monitor) == 176);
static_assert(offsetof(FilterRecord, platformData) == 216);
static_assert(offsetof(FilterRecord, bufferProcs) == 224);
static_assert(offsetof(FilterRecord, resourceProcs) == 232);
static_assert(offsetof(FilterRecord, processEvent) == 240);
static_assert(offsetof(FilterRecord, displayPixels) == 248);
static_assert(offsetof(FilterRecord, handleProcs) == 256);
static_assert(offsetof(FilterRecord, supportsDummyChannels) == 264);
static_assert(offsetof(FilterRecord, filterCase) == 268);
static_assert(offsetof(FilterRecord, premiereHook) == 272);
static_assert(offsetof(FilterRecord, advanceState) == 280);
static_assert(offsetof(FilterRecord, supportsAbsolute) == 288);
static_assert(offsetof(FilterRecord, getPropertyObsolete) == 292);
static_assert(offsetof(FilterRecord, cannotUndo) == 300);
static_assert(offsetof(FilterRecord, inputPadding) == 302);
static_assert(offsetof(FilterRecord, samplingSupport) == 308);
static_assert(offsetof(FilterRecord, inputRate) == 312);
static_assert(offsetof(FilterRecord, colorServices) == 320);
static_assert(offsetof(FilterRecord, inLayerPlanes) == 328);
static_assert(offsetof(FilterRecord, absNonLayerPlanes) == 356);
static_assert(offsetof(FilterRecord, inPreDummyPlanes) == 358);
static_assert(offsetof(FilterRecord, inColumnBytes) == 368);
static_assert(offsetof(FilterRecord, outPlaneBytes) == 380);
static_assert(offsetof(FilterRecord, imageServicesProcs) == 384);
static_assert(offsetof(FilterRecord, propertyProcs) == 392);
static_assert(offsetof(FilterRecord, inTileHeight) == 400);
static_assert(offsetof(FilterRecord, maskTileOrigin) == 428);
static_assert(offsetof(FilterRecord, descriptorParameters) == 432);
static_assert(offsetof(FilterRecord, errorString) == 440);
static_assert(offsetof(FilterRecord, channelPortProcs) == 448);
static_assert(offsetof(FilterRecord, documentInfo) == 456);
static_assert(offsetof(FilterRecord, sSPBasic) == 464);
static_assert(offsetof(FilterRecord, plugInRef) == 472);
static_assert(offsetof(FilterRecord, depth) == 480);
static_assert(offsetof(FilterRecord, iccProfileData) == 484);
static_assert(offsetof(FilterRecord, canUseICCProfiles) == 496);
// Covers the fields after canUseICCProfiles, which have no offset check of their own: 500 bytes
// before reserved, its 54 bytes and 2 of tail padding.
static_assert(sizeof(FilterRecord) == 556);
#elif INTPTR_MAX == INT32_MAX
static_assert(sizeof(PIPlatformData) == 256);
// With 4-byte pointers there is no gap after the two 16-bit fields, so the fifth pointer is at 4 +
// 4 * 4 = 20.
static_assert(offsetof(PIBufferProcs, allocateProc) == 4 && offsetof(PIBufferProcs, spaceProc) == 20 &&
              sizeof(PIBufferProcs) == 24);
static_assert(offsetof(PIHandleProcs, newProc) == 4 && offsetof(PIHandleProcs, setSizeProc) == 16 &&
              offsetof(PIHandleProcs, recoverSpaceProc) == 28 && sizeof(PIHandleProcs) == 32);
static_assert(offsetof(PSImagePlane, bounds) == 4 && offsetof(PSImagePlane, rowBytes) == 12 &&
              sizeof(PSImagePlane) == 20);
static_assert(offsetof(PIImageServicesProcs, interpolate2DProc) == 8 &&
              sizeof(PIImageServicesProcs) == 12);
static_assert(offsetof(PIPropertyProcs, getPropertyProc) == 4 &&
              offsetof(PIPropertyProcs, setPropertyProc) == 8 && sizeof(PIPropertyProcs) == 12);
// The pointers start at 12, straight after the two flags, so the whole record is 20 bytes shorter
// than the 56 of the 64-bit one.
static_assert(offsetof(PIColorServicesInfo, reservedSourceSpaceInfo) == 12 &&
              offsetof(PIColorServicesInfo, colorComponents) == 20 &&
              offsetof(PIColorServicesInfo, reserved) == 28 &&
              offsetof(PIColorServicesInfo, selectorParameter) == 32 &&
              sizeof(PIColorServicesInfo) == 36);
static_assert(offsetof(PSPixelMap, planeBytes) == 32 && offsetof(PSPixelMap, baseAddr) == 36);
static_assert(offsetof(SPBasicSuite, IsEqual) == 8 && offsetof(SPBasicSuite, Undefined) == 24 &&
              sizeof(SPBasicSuite) == 28);
// On 32-bit no field needs more than 4-byte alignment, so the packing does not alter these
// offsets. They differ from the 64-bit ones by 4 bytes for each pointer that comes before the
// field.
static_assert(offsetof(FilterRecord, abortProc) == 4);
static_assert(offsetof(FilterRecord, parameters) == 12);
static_assert(offsetof(FilterRecord, imageSize) == 16);
static_assert(offsetof(FilterRecord, filterRect) == 22);
static_assert(offsetof(FilterRecord, background) == 30);
static_assert(offsetof(FilterRecord, maxSpace) == 44);
static_assert(offsetof(FilterRecord, inRect) == 52);
static_assert(offsetof(FilterRecord, outRect) == 64);
static_assert(offsetof(FilterRecord, inData) == 76);
static_assert(offsetof(FilterRecord, outData) == 84);
static_assert(offsetof(FilterRecord, isFloating) == 92);
static_assert(offsetof(FilterRecord, maskRect) == 96);
static_assert(offsetof(FilterRecord, maskData) == 104);
static_assert(offsetof(FilterRecord, backColor) == 112);
static_assert(offsetof(FilterRecord, hostSig) == 120);
static_assert(offsetof(FilterRecord, imageMode) == 128);
static_assert(offsetof(FilterRecord, imageHRes) == 132);
static_assert(offsetof(FilterRecord, wholeSize) == 144);
static_assert(offsetof(FilterRecord, monitor) == 148);
static_assert(offsetof(FilterRecord, platformData) == 188);
static_assert(offsetof(FilterRecord, bufferProcs) == 192);
static_assert(offsetof(FilterRecord, displayPixels) == 204);
static_assert(offsetof(FilterRecord, handleProcs) == 208);
static_assert(offsetof(FilterRecord, filterCase) == 216);
static_assert(offsetof(FilterRecord, advanceState) == 224);
static_assert(offsetof(FilterRecord, getPropertyObsolete) == 232);
static_assert(offsetof(FilterRecord, inputPadding) == 238);
static_assert(offsetof(FilterRecord, inputRate) == 248);
static_assert(offsetof(FilterRecord, colorServices) == 256);
static_assert(offsetof(FilterRecord, absNonLayerPlanes) == 288);
static_assert(offsetof(FilterRecord, inColumnBytes) == 300);
static_assert(offsetof(FilterRecord, imageServicesProcs) == 316);
static_assert(offsetof(FilterRecord, propertyProcs) == 320);
static_assert(offsetof(FilterRecord, maskTileOrigin) == 352);
static_assert(offsetof(FilterRecord, descriptorParameters) == 356);
static_assert(offsetof(FilterRecord, sSPBasic) == 372);
// Twenty-five pointers precede depth, so it lies 25 * 4 = 100 bytes earlier than the 480 of the
// 64-bit record.
static_assert(offsetof(FilterRecord, depth) == 380);
static_assert(offsetof(FilterRecord, canUseICCProfiles) == 392);
// The record has 26 pointers in all, which accounts for the whole difference in size: 556 - 26 * 4
// = 452.
static_assert(sizeof(FilterRecord) == 452);
#endif
