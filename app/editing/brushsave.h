// The pixels under a temporary preview stamp: saved into a stamp buffer (the program's
// StampSave) before a tool draws its preview into a document, and put back to take the
// preview away.
#pragma once

#include <cstdint>

#include "rasterkit/geometry.h"

class UDBuffer;

// Saves the part of the rectangle (corners in any order, inclusive) that lies in doc
// into stampSave, at the same coordinates. False, with stampSave empty, when the
// rectangle misses doc or there is no memory for the copy.
bool SaveUnderBrush(UDBuffer& stampSave, UDBuffer& doc, int32_t x1, int32_t y1, int32_t x2,
                    int32_t y2);
// Puts what stampSave holds back into doc where it came from and empties stampSave; the
// rectangle put back, empty when stampSave held nothing.
rasterkit::Rect RestoreUnderBrush(UDBuffer& stampSave, UDBuffer& doc);
