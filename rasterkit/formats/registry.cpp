// The library's image formats, appended to the format list in the library's order: the
// order in which unknown files are probed and in which the program lists file types.
#include "format_registry.h"
#include "rasterkit/gfxfiles.h"

namespace rasterkit {

// Each format file defines its accessor returning its one format object.
GFXFile& FRMFormat();
GFXFile& PCXFormat();
GFXFile& LBMFormat();
GFXFile& BMPFormat();
GFXFile& JPGFormat();
GFXFile& PNGFormat();
GFXFile& WMFFormat();
GFXFile& EMFFormat();
GFXFile& ICOFormat();
GFXFile& AVIFormat();
GFXFile& GIFFormat();
GFXFile& TGAFormat();

void RegisterImageFormats() {
  FormatList& list = GFXFile::Library();
  list.Append(FRMFormat());
  list.Append(PCXFormat());
  list.Append(LBMFormat());
  list.Append(BMPFormat());
  list.Append(JPGFormat());
  list.Append(PNGFormat());
  list.Append(WMFFormat());
  list.Append(EMFFormat());
  list.Append(ICOFormat());
  list.Append(AVIFormat());
  list.Append(GIFFormat());
  list.Append(TGAFormat());
}

}  // namespace rasterkit
