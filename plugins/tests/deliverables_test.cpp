// The program's effect folder holds exactly the effect libraries the system delivers:
// none missing, none extra.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

// Walks the Comps folder under a directory named by an environment variable, collects the stem of
// each .zdl file and compares the resulting set with this list, so missing and extra libraries
// show up in one comparison. Both sides are plain strings, so names must agree in case as well as
// spelling. The list and the count at the head of the test must change together. Depth is checked
// file by file during the walk, so a misplaced library still counts as found and fails only on its
// place.
const std::set<std::string> kDeliveredEffects = {
    "AMAZING",
    "BUBBLE",
    "CIRCUIT",
    "CURTAINS",
    "DIFFUSE",
    "DOLPHIN",
    "EMBOSS",
    "FRACTAL",
    "GRADES",
    "MOSAIC",
    "NEON",
    "POSTER",
    "RIPPER",
    "SEAMLESS",
    "SECTOR",
    "SPHERE",
    "STARFISH",
    "STRINGS",
    "TWINS",
    "TWISTER",
    "VORTEX",
    "ZAPPER",
    "ZOOM",
    "effect-advanced-liquid",
    "effect-auto-rotate",
    "effect-blow-out",
    "effect-bubble-cross",
    "effect-channel-rotation",
    "effect-color-balls",
    "effect-color-cubes",
    "effect-color-edges",
    "effect-color-grid",
    "effect-color-patch",
    "effect-color-punch",
    "effect-color-pushout",
    "effect-color-vortex",
    "effect-colors-of-a-fairground",
    "effect-crystal-ball",
    "effect-diagonal-waves",
    "effect-different-sine",
    "effect-emboss-grave",
    "effect-emboss-inbo",
    "effect-emboss-kirkle",
    "effect-faded-colors",
    "effect-fifties-splash",
    "effect-fun-poster",
    "effect-gasket-mirror",
    "effect-gradient-fill",
    "effect-head-lights",
    "effect-ice-cream",
    "effect-light-eater",
    "effect-liquid-metal",
    "effect-liquid-shadow",
    "effect-metal-work",
    "effect-metallic-onion",
    "effect-mirror-tube",
    "effect-mixed-smudge",
    "effect-nail-art",
    "effect-neon-edges",
    "effect-patch-work",
    "effect-picture-chopper",
    "effect-pinwheel-1",
    "effect-pinwheel-2",
    "effect-pinwheel-3",
    "effect-plain-mosaic-blur",
    "effect-polar-transform",
    "effect-pool-shadow",
    "effect-radial-mirror",
    "effect-radial-shoved",
    "effect-radial-sinality",
    "effect-radial-slicer",
    "effect-radiate-outwards",
    "effect-raspberry-texture",
    "effect-resize-canvas",
    "effect-ring-master",
    "effect-ring-unwrap",
    "effect-sector-mosaic",
    "effect-sine-blobs-1",
    "effect-sine-blobs-2",
    "effect-sine-blobs-3",
    "effect-sine-blobs-4",
    "effect-sine-prism",
    "effect-spyro-zag",
    "effect-swirl-distortion",
    "effect-tiled-glass",
    "effect-triangular-mosaic",
    "effect-two-lens",
    "effect-unreal-glow",
    "effect-vanishing-rings",
    "effect-water-drops",
    "effect-wind-blow",
    "effect-wonder-land",
    "effect-x-diffusion",
    "effect-xor-mirror",
};

TEST(Deliverables, EffectFolderHoldsExactlyTheDeliveredEffects) {
  // A set drops repeated names silently. If one entry were overwritten with a copy of another, the
  // size would fall to 93 and the test would stop here.
  ASSERT_EQ(kDeliveredEffects.size(), 94u);
  const char* bin = std::getenv("TESSALINE_BIN_DIR");
  // Fatal, because building a path from a null pointer further down is undefined.
  ASSERT_NE(bin, nullptr);
  std::set<std::string> found;
  // Every effect lies in a category folder: none at the root, no folder within a category.
  const std::filesystem::path comps = std::filesystem::path(bin) / "Comps";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(comps))
    if (entry.path().extension() == ".zdl") {
      // Comps/A/X.zdl has Comps as its grandparent; Comps/X.zdl and Comps/A/B/X.zdl do not. The
      // check is not fatal, so one run reports each misplaced file.
      EXPECT_EQ(entry.path().parent_path().parent_path(), comps) << entry.path();
      found.insert(entry.path().stem().string());
    }
  EXPECT_EQ(found, kDeliveredEffects);
}

}  // namespace
