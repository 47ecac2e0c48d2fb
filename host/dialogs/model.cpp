/*
 * Implements the model's free helpers and the Item and Dialog member functions: item type names
 * are sorted into groups, number-field values are rounded and kept within limits, popup selections
 * and items are found, and button text is tidied. Each number setter on Item first settles the
 * field's kind if it is still unset. It then passes the held value back through holdNumber. As a
 * result, value, limits and precision agree whatever order the plug-in sets them in. Lookups are
 * linear scans that return the first match, or null or -1 when nothing matches.
 */
#include "host/dialogs/model.h"

#include <algorithm>
#include <cmath>

namespace qv::adm {

bool isKnownItemType(std::string_view type) {
    return type == kSpinEditType || type == kTextStaticType || type == kPopupListType ||
           type == kTextCheckBoxType || type == kPicturePushButtonType ||
           type == kTextPushButtonType || type == kPushButtonType ||
           type == kDefaultPushButtonType || type == kStaticTextType || type == kBlackFrameType;
}

bool isPushButtonType(std::string_view type) {
    return type == kTextPushButtonType || type == kPushButtonType || type == kDefaultPushButtonType;
}

bool isButtonType(std::string_view type) {
    return isPushButtonType(type) || type == kPicturePushButtonType;
}

bool isStaticTextType(std::string_view type) {
    return type == kTextStaticType || type == kStaticTextType;
}

// Rounds half away from zero. For example, 1.25 at 1 decimal scales to 12.5, rounds to 13 and
// gives 1.3, while -1.25 gives -1.3.
double roundToDecimals(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // Beyond 2^52 a double holds only whole numbers: nothing left to round.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return value;
    return std::round(scaled) / scale;
}

double holdNumber(double value, double current, const NumberFormat& format) {
    // NaN and infinities never reach the field, so the held value stays finite.
    if (!std::isfinite(value)) return current;
    const auto places = format.decimals();
    // A real field with no precision is only clamped. Its decimals stay as given.
    if (!places) return std::clamp(value, format.min, format.max);
    const int decimals = *places;
    double held = roundToDecimals(value, decimals);
    // Worked case: max 0.25 at 1 decimal with value 0.25. This scales to 2.5 and rounds to 0.3,
    // which is above max. The floor gives 2, so 0.2 is held.
    if (held > format.max) {
        // The highest step of the precision at or below the maximum:
        //   floor(max · 10^d) / 10^d
        const double scale = std::pow(10.0, decimals);
        held = std::floor(format.max * scale) / scale;
        // When no step lies inside the limits, the max itself is held. For example, with min 0.21
        // and max 0.24, the floor gives 0.2, which is below the min, so 0.24 is held.
        if (!std::isfinite(held) || held < format.min) held = format.max;
    } else if (held < format.min) {
        // The lowest step at or above the minimum: ceil(min · 10^d) / 10^d
        const double scale = std::pow(10.0, decimals);
        held = std::ceil(format.min * scale) / scale;
        if (!std::isfinite(held) || held > format.max) held = format.min;
    }
    // This final clamp keeps the held value within the limits even when the step arithmetic lands
    // just outside.
    return std::clamp(held, format.min, format.max);
}

// If several entries are marked selected, the first in list order is returned.
const Entry* Item::selectedEntry() const {
    for (const auto& e : entries)
        if (e->selected) return e.get();
    return nullptr;
}

Entry* Item::selectedEntry() {
    for (auto& e : entries)
        if (e->selected) return e.get();
    return nullptr;
}

// The index agrees with selectedEntry: it is the first selected entry in list order.
int Item::selectedIndex() const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->selected) return static_cast<int>(i);
    return -1;
}

namespace {
// Only the first integer or real operation decides the kind; later calls leave it as it is.
void decideKind(NumberFormat& format, NumberKind kind) {
    if (format.kind == NumberKind::Unset) format.kind = kind;
}
}  // namespace

void Item::setNumber(double value, NumberKind kind) {
    decideKind(format, kind);
    number = holdNumber(value, number, format);
}

// The value is clamped in the double domain before the cast, so an out-of-range value never
// converts. For example, 2.5 gives 3, -2.5 gives -3, and 1e12 gives 2147483647.
std::int32_t Item::intValue() const {
    const double r = std::round(number);
    return static_cast<std::int32_t>(
        std::clamp(r, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

// A non-finite limit is ignored completely, so the kind is not decided by it.
void Item::setMin(double value, NumberKind kind) {
    if (!std::isfinite(value)) return;
    decideKind(format, kind);
    format.min = value;
    // The later limit wins when the two cross.
    if (format.max < value) format.max = value;
    // The current value is held again under the new limits. For example, with max 10 and value 8,
    // setMin(20) raises max to 20 and moves the value to 20.
    number = holdNumber(number, number, format);
}

void Item::setMax(double value, NumberKind kind) {
    if (!std::isfinite(value)) return;
    decideKind(format, kind);
    format.max = value;
    // This mirrors setMin: a max below the current min drags the min down to it.
    if (format.min > value) format.min = value;
    number = holdNumber(number, number, format);
}

// A negative precision becomes 0, and the value is rounded again at once.
void Item::setPrecision(int decimals) {
    // More than 10 decimals is beyond what a single-precision value carries.
    format.precision = std::clamp(decimals, 0, 10);
    number = holdNumber(number, number, format);
}

// If several items share an ID, the first in creation order is found.
Item* Dialog::item(int id) {
    for (auto& i : items)
        if (i->id == id) return i.get();
    return nullptr;
}

const Item* Dialog::item(int id) const {
    for (const auto& i : items)
        if (i->id == id) return i.get();
    return nullptr;
}

// Only spaces and tabs count as blanks. Empty or all-blank text gives an empty view, and the
// result views the caller's text.
std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Example: "  &Save && Exit " trims to "&Save && Exit". The lone '&' is dropped and "&&" becomes
// one '&', which gives "Save & Exit". A trailing lone '&' is dropped too.
std::string shownButtonText(std::string_view text) {
    std::string shown;
    const auto trimmed = trimBlanks(text);
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == '&') {
            if (i + 1 < trimmed.size() && trimmed[i + 1] == '&') shown += '&', ++i;
            continue;
        }
        shown += trimmed[i];
    }
    return shown;
}

}  // namespace qv::adm
