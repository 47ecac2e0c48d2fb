// Paint records exchanged by "AI Path Style Suite" and "AI Swatch List Suite".
#pragma once

#include "types.h"

// Colour kinds. Only gray, process and RGB carry components the plug-ins change;
// the others stand for paints the host keeps by reference (spot, pattern, gradient)
// or for the absence of a colour.
enum {
    kQvGrayColor = 0,      // c[0] = gray ink, 1 = full ink (black)
    kQvProcessColor = 1,   // c[0..3] = cyan, magenta, yellow, black inks, 1 = full ink
    kQvCustomColor = 2,    // a named spot colour; c[] holds its process equivalent
    kQvPatternColor = 3,   // a pattern paint kept by the host
    kQvGradientColor = 4,  // a gradient paint kept by the host
    kQvThreeColor = 5,     // c[0..2] = red, green, blue, 0 = no light
    kQvNoneColor = 6,      // no colour ("[None]")
    kQvRegistrationColor = 7,
};

typedef struct QvColor {
    int16_t kind;
    // For spot, pattern and gradient colours: the host's handle of the paint it keeps, 0 for
    // none. Read with the colour and handed back with it; plug-ins copy it, never make one.
    int16_t paint;
    QvReal c[4];
} QvColor;

typedef struct QvFillStyle {
    QvColor color;
    QvBool8 overprint;
} QvFillStyle;

enum { kQvMaxDashes = 32 };

enum { kQvButtCap = 0, kQvRoundCap = 1, kQvSquareCap = 2 };
enum { kQvMiterJoin = 0, kQvRoundJoin = 1, kQvBevelJoin = 2 };

typedef struct QvStrokeStyle {
    QvColor color;
    QvBool8 overprint;
    QvReal width;       // points
    QvReal dashOffset;  // points
    int16_t dashCount;  // 0 = solid
    QvReal dash[kQvMaxDashes];
    int16_t cap;
    int16_t join;
    QvReal miterLimit;
} QvStrokeStyle;

// Fill-paint flag, stroke-paint flag, fill settings, stroke settings, then the fill rule.
typedef struct QvPathStyle {
    QvBool8 fillPaint;
    QvBool8 strokePaint;
    QvFillStyle fill;
    QvStrokeStyle stroke;
    QvBool8 evenOdd;  // 1 = even-odd fill rule, 0 = non-zero winding
} QvPathStyle;
