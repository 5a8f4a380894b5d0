// RASTERKIT_API marks what librasterkit.so exports: the public headers open the library's
// namespace with it, and everything declared anywhere else stays inside the library.
#pragma once

#define RASTERKIT_API [[gnu::visibility("default")]]
