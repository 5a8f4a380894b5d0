// The floating-point control word around a filter run: modules may expect every exception
// masked, and must not leave their own settings behind.
#pragma once

#include <cstdint>

uint16_t GetFPUCW();
// Clears pending floating-point exceptions, then loads the word.
void SetFPUCW(uint16_t word);
