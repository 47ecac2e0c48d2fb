// The dialog manager's model: dialogs, items and popup entries as plain data.
//
// A plug-in reaches these objects only through opaque handles (the suite tables in
// suites.h); the manager (manager.h) owns them for the life of a modal dialog. Everything
// here is standard C++ only.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/adm_types.h"

namespace qv::adm {

// Item type names. The first six are those a plug-in creates at run time; the others are
// the controls a dialog template brings with it.
inline constexpr std::string_view kSpinEditType = kQvSpinEditType;
inline constexpr std::string_view kTextStaticType = kQvTextStaticType;
inline constexpr std::string_view kPopupListType = kQvPopupListType;
inline constexpr std::string_view kTextCheckBoxType = kQvTextCheckBoxType;
inline constexpr std::string_view kPicturePushButtonType = kQvPicturePushButtonType;
inline constexpr std::string_view kTextPushButtonType = kQvTextPushButtonType;
inline constexpr std::string_view kPushButtonType = "Push Button";
inline constexpr std::string_view kDefaultPushButtonType = "Default Push Button";
inline constexpr std::string_view kStaticTextType = "Static Text";
inline constexpr std::string_view kBlackFrameType = "Black Frame";

// The IDs every dialog gives its OK and Cancel buttons.
inline constexpr int kOkItemId = 1;
inline constexpr int kCancelItemId = 2;

// A type name the manager can create (the six run-time types and the template kinds).
bool isKnownItemType(std::string_view type);
// Buttons whose default notification ends a modal dialog when their ID is OK or Cancel.
bool isPushButtonType(std::string_view type);
// Any kind of button a user can press (push buttons and picture push buttons).
bool isButtonType(std::string_view type);
// Static texts of either origin (run-time label or template text).
bool isStaticTextType(std::string_view type);

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// How a number field is used: decided by the first value or limit the plug-in sets, through
// the integer or the real operations.
enum class NumberKind { Unset, Integer, Real };

// Limits and format of a number field. Unset limits are the widest finite doubles.
struct NumberFormat {
    double min = std::numeric_limits<double>::lowest();
    double max = std::numeric_limits<double>::max();
    std::optional<int> precision;  // decimals shown and held, once set
    NumberKind kind = NumberKind::Unset;
    int units = 0;

    // Decimals a held value keeps: the precision when set, else none for an integer field
    // (whole numbers); a real field without a precision keeps its value unrounded, so that
    // a plug-in may set the value before it sets the precision.
    std::optional<int> decimals() const {
        if (precision) return precision;
        if (kind == NumberKind::Integer) return 0;
        return std::nullopt;
    }
};

// The value a number field holds for a requested `value`: rounded to the format's decimals
// (half away from zero), then kept within the limits. Rounding comes first so that a held
// value never leaves the limits; when the limits lie between two steps of the precision,
// the nearest step inside the limits is taken, or the limit itself when there is none.
// A non-finite request leaves `current` as it is.
double holdNumber(double value, double current, const NumberFormat& format);

// Round `value` to `decimals` decimals, half away from zero:
//   r = round(value · 10^d) / 10^d
double roundToDecimals(double value, int decimals);

struct Entry {
    int id = 0;
    std::string text;
    bool selected = false;
    std::uintptr_t handle = 0;  // the token a plug-in holds
};

struct Item {
    int id = 0;
    std::string type;
    Rect bounds;
    std::string text;
    int font = kQvNormalFont;
    bool visible = true;
    bool enabled = true;

    double number = 0;  // the held value of a number field
    NumberFormat format;
    bool checked = false;  // the boolean value (check boxes)

    std::vector<std::unique_ptr<Entry>> entries;  // popup entries in list order

    QvItemNotifyProc notify = nullptr;
    QvItemTrackProc track = nullptr;
    void* userData = nullptr;

    std::uintptr_t handle = 0;        // the item's token
    std::uintptr_t listHandle = 0;    // the token of its entry list (popups only)
    std::uintptr_t dialogHandle = 0;  // the dialog that owns the item

    bool isNumberField() const { return type == kSpinEditType; }
    bool isPopup() const { return type == kPopupListType; }
    bool isCheckBox() const { return type == kTextCheckBoxType; }
    // The selected entry, or null.
    const Entry* selectedEntry() const;
    Entry* selectedEntry();
    // Index of the selected entry, or -1.
    int selectedIndex() const;

    // Number rules: every set goes through holdNumber.
    // `kind` marks the operation used (integer or real); the first one decides the field's kind.
    void setNumber(double value, NumberKind kind);
    void setMin(double value, NumberKind kind);
    void setMax(double value, NumberKind kind);
    void setPrecision(int decimals);
    // The held value as an integer (half away from zero, within the 32-bit range).
    std::int32_t intValue() const;
};

struct Dialog {
    std::string name;  // the name the plug-in gave Modal
    int templateId = 0;
    QvPluginRef plugin = nullptr;
    std::string title;
    Rect bounds;  // dialog units; right - left and bottom - top are the size
    int width = 0, height = 0;
    int fontSize = 0;
    std::string fontName;
    void* userData = nullptr;
    std::vector<std::unique_ptr<Item>> items;  // creation order (template items first)

    // The items whose values the plug-in read since the last user event began, each once,
    // in the order of their first read: after a change, the order in which the dialog reads
    // its items back.
    std::vector<int> valuesRead;

    int depth = 0;                // 0 for the outermost modal dialog
    std::optional<int> closedBy;  // set once the dialog has ended
    std::uintptr_t handle = 0;

    Item* item(int id);
    const Item* item(int id) const;
};

// Blanks trimmed from both ends (popup entries carry leading and trailing blanks).
std::string_view trimBlanks(std::string_view text);
// Whether a popup whose first entry reads `firstEntry` is the presets popup: the presets
// popup's first entry is " Reset".
inline bool isPresetsFirstEntry(std::string_view firstEntry) {
    return trimBlanks(firstEntry) == "Reset";
}
// A button text as shown: blanks trimmed and the mnemonic marker '&' dropped ("&&" is '&').
std::string shownButtonText(std::string_view text);

}  // namespace qv::adm
