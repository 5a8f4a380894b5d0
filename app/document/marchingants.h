// The selection outline on an image view: the dotted line painted over the pixels, and
// the area of the view the line covers, which the march repaints.
#pragma once

#include <QRect>
#include <cstdint>

class QPainter;
class UDBuffer;

// Paints the dots of doc's zoomed outline that lie inside visible (view pixels).
void DrawMarchingAnts(const UDBuffer& doc, int32_t phase, QPainter& canvas, const QRect& visible);
// The view pixels the zoomed outline of doc can touch at zoom; empty without outline.
QRect MarchingAntsArea(const UDBuffer& doc, double zoom);
