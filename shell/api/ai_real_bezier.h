#pragma once

#include "slots.h"
#include "types.h"

#define kQvRealBezierSuite "AI Real Bezier Suite"
#define kQvRealBezierSuiteVersion 1

typedef struct QvRealBezierSuite {
    void(QV_API* Set)(QvRealBezier* b, const QvRealPoint* p0, const QvRealPoint* p1,
                      const QvRealPoint* p2, const QvRealPoint* p3);
    QvUnusedSlot unused1_5[5];
    // Split at parameter t into b1 (0 .. t) and b2 (t .. 1); t outside [0, 1] extrapolates.
    void(QV_API* Divide)(const QvRealBezier* b, QvReal t, QvRealBezier* b1, QvRealBezier* b2);
    QvUnusedSlot unused7;
    // Arc length; flatness 0 asks for the accurate length.
    QvReal(QV_API* Length)(const QvRealBezier* b, QvReal flatness);
} QvRealBezierSuite;

QV_SLOT_CHECK(QvRealBezierSuite, Set, 0);
QV_SLOT_CHECK(QvRealBezierSuite, Divide, 24);
QV_SLOT_CHECK(QvRealBezierSuite, Length, 32);
