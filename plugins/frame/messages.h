// Messages from an effect to the host, always to the window of the last record copy;
// before any copy there is no window and nothing is delivered.
#pragma once

#include <cstdint>

namespace zdl {

// Handled at once by the host (which may call the library again); returns its answer,
// 0 when there is no window.
intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam);

// Queued by the host and handled after the current command returns.
void Post(uint32_t msg, uintptr_t wParam, intptr_t lParam);

}  // namespace zdl
