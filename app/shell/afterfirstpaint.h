// Work that must not hold back a window's first appearance: it runs once the window has
// been painted for the first time and the events already waiting have been handled.
#pragma once

#include <functional>

class QWidget;

// Runs work once after window's first paint; never when the window goes first.
void RunAfterFirstPaint(QWidget& window, std::function<void()> work);
