/*
 * Builds the fixed starting list of swatches: a "[None]" and a "[Registration]" entry, each built
 * with its own first Color value, then white and black, a spectrum with darker and lighter shades,
 * and three grays. The returned list keeps the order of the pushes.
 */
#include "document.h"

namespace qv::doc {

std::vector<Swatch> defaultSwatches() {
    auto rgb = [](const char* name, int r, int g, int b) {
        // Scales each 0–255 channel to 0..1, so 255 gives 1.0 and 128 gives about 0.502; the
        // fourth component is 0 for every entry built here.
        return Swatch{name, Color{5, {r / 255.0, g / 255.0, b / 255.0, 0}, {}}};
    };
    std::vector<Swatch> list;
    list.push_back(Swatch{"[None]", Color{6, {}, {}}});
    list.push_back(Swatch{"[Registration]", Color{7, {1, 1, 1, 1}, {}}});
    list.push_back(rgb("White", 255, 255, 255));
    list.push_back(rgb("Black", 0, 0, 0));
    // A spectrum in three shades, then grays.
    list.push_back(rgb("Red", 228, 26, 28));
    list.push_back(rgb("Orange", 255, 127, 0));
    list.push_back(rgb("Yellow", 255, 221, 0));
    list.push_back(rgb("Lime", 141, 198, 63));
    list.push_back(rgb("Green", 0, 146, 69));
    list.push_back(rgb("Teal", 0, 150, 136));
    list.push_back(rgb("Cyan", 0, 174, 239));
    list.push_back(rgb("Blue", 33, 64, 154));
    list.push_back(rgb("Violet", 102, 45, 145));
    list.push_back(rgb("Magenta", 236, 0, 140));
    list.push_back(rgb("Dark Red", 140, 20, 20));
    list.push_back(rgb("Brown", 139, 87, 42));
    list.push_back(rgb("Olive", 128, 128, 0));
    list.push_back(rgb("Dark Green", 0, 90, 50));
    list.push_back(rgb("Navy", 16, 32, 96));
    list.push_back(rgb("Plum", 110, 40, 90));
    list.push_back(rgb("Pink", 247, 168, 184));
    list.push_back(rgb("Peach", 255, 204, 153));
    list.push_back(rgb("Cream", 255, 243, 196));
    list.push_back(rgb("Mint", 178, 223, 190));
    list.push_back(rgb("Sky", 166, 206, 227));
    list.push_back(rgb("Lavender", 200, 180, 230));
    list.push_back(rgb("Light Gray", 204, 204, 204));
    list.push_back(rgb("Gray", 128, 128, 128));
    list.push_back(rgb("Dark Gray", 64, 64, 64));
    return list;
}

}  // namespace qv::doc
