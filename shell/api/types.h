// Basic types shared by every host interface: result codes, reals, handles and the
// geometry records that cross the plug-in boundary.
//
// Everything here is plain data with fixed-width fields so that the same headers serve
// the 32-bit Windows build and the 64-bit Linux build of the plug-ins and the host.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QV_API __cdecl
#else
#define QV_API
#endif

// A four-character code packed with its first character in the most significant byte.
#define QV_FOURCC(a, b, c, d)                                                    \
    ((int32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | \
               ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

// Result of every host and plug-in operation: 0 is success.
typedef int32_t QvErr;

enum {
    kQvNoErr = 0,
    kQvStopErr = QV_FOURCC('S', 'T', 'O', 'P'),           // the user cancelled
    kQvSuiteNotFoundErr = QV_FOURCC('S', '!', 'F', 'd'),  // unknown suite name or version
    kQvBadSelectionErr = QV_FOURCC('!', 's', 'e', 'l'),   // menu Go: selection not valid
    kQvNoMemoryBlockErr = QV_FOURCC('!', 'M', 'E', 'M'),  // no parameter block obtained
    kQvLockedErr = QV_FOURCC('S', 'E', 'G', 'M'),         // art on a locked or hidden layer
    kQvTooManySegmentsErr = QV_FOURCC('N', 'E', 'S', 'S'),
    kQvOutOfMemoryErr = -108,
    kQvBadParameterErr = QV_FOURCC('P', 'A', 'R', 'M'),  // null, dead or foreign handle
    kQvRangeErr = QV_FOURCC('R', 'N', 'G', 'E'),         // index outside the valid range
    kQvNotFiniteErr = QV_FOURCC('N', 'a', 'N', '!'),     // NaN or infinity refused
    kQvWrongTypeErr = QV_FOURCC('T', 'Y', 'P', 'E'),     // operation not valid for this art
};

typedef uint8_t QvBool8;   // 0 or 1 in a byte
typedef int32_t QvBool32;  // 0 or 1 in a 32-bit field
typedef float QvReal;      // the host's real: single precision

// Opaque handles. The host hands them out; a plug-in only passes them back.
typedef struct QvPlugin_* QvPluginRef;
typedef struct QvArt_* QvArtHandle;
typedef struct QvFilter_* QvFilterHandle;
typedef struct QvMenuItem_* QvMenuItemHandle;
typedef struct QvDocumentView_* QvDocumentViewHandle;
typedef struct QvSwatchList_* QvSwatchListRef;
typedef struct QvSwatch_* QvSwatchRef;
typedef struct QvSymbol_* QvSymbolHandle;

// A memory handle: *handle is the address of the block. The host keeps the block in
// place for the handle's life; it is freed only by DisposeHandle.
typedef void** QvMemHandle;

// Artwork point: horizontal, vertical; points; vertical axis up.
typedef struct QvRealPoint {
    QvReal h, v;
} QvRealPoint;

// Artwork rectangle: top > bottom.
typedef struct QvRealRect {
    QvReal left, top, right, bottom;
} QvRealRect;

// Affine matrix. A point maps as h' = a·h + c·v + tx, v' = b·h + d·v + ty.
// "Append" operations apply the new step after the matrix's existing ones.
typedef struct QvRealMatrix {
    QvReal a, b, c, d, tx, ty;
} QvRealMatrix;

// Integer point of a document view (pixels, vertical axis down).
typedef struct QvViewPoint {
    int32_t h, v;
} QvViewPoint;

// One anchor of a path: anchor point, incoming and outgoing direction points, corner flag.
typedef struct QvPathSegment {
    QvRealPoint p;
    QvRealPoint in;
    QvRealPoint out;
    QvBool8 corner;
} QvPathSegment;

// A cubic Bézier by its four control points.
typedef struct QvRealBezier {
    QvRealPoint p0, p1, p2, p3;
} QvRealBezier;
