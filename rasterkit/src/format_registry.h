// The library's image formats, registered once at library start.
#pragma once

namespace rasterkit {

// Appends every format object to the library's format list in probing order. It runs from
// the library's start routine before any namespace-scope object of the library with a
// dynamic initialiser has been built: format objects, and whatever their constructors use,
// must be function-local statics or constant-initialised.
void RegisterImageFormats();

}  // namespace rasterkit
