#pragma once

#include "slots.h"
#include "types.h"

#define kQvRealMathSuite "AI Real Math Suite"
#define kQvRealMathSuiteVersion 1

// Single-precision maths. Angles in radians, counter-clockwise from +h towards +v.
typedef struct QvRealMathSuite {
    QvUnusedSlot unused0_1[2];
    // a / b.
    QvReal(QV_API* RealDiv)(QvReal a, QvReal b);
    QvUnusedSlot unused3_6[4];
    QvReal(QV_API* RealSin)(QvReal radians);
    QvReal(QV_API* RealCos)(QvReal radians);
    QvUnusedSlot unused9;
    QvReal(QV_API* DegreeToRadian)(QvReal degrees);
    QvReal(QV_API* RadianToDegree)(QvReal radians);
    QvUnusedSlot unused12_14[3];
    // *result = a + b.
    void(QV_API* PointAdd)(const QvRealPoint* a, const QvRealPoint* b, QvRealPoint* result);
    QvUnusedSlot unused16_18[3];
    // Angle of b seen from a, in [0, 2π).
    QvReal(QV_API* PointAngle)(const QvRealPoint* a, const QvRealPoint* b);
    // Distance from a to b.
    QvReal(QV_API* PointLength)(const QvRealPoint* a, const QvRealPoint* b);
    QvUnusedSlot unused21;
    // *result = b + t·(a − b): t = 0 gives b, t = 1 gives a.
    void(QV_API* PointInterpolate)(const QvRealPoint* a, const QvRealPoint* b, QvReal t,
                                   QvRealPoint* result);
    QvUnusedSlot unused23_39[17];
    // *m = translation by (tx, ty).
    void(QV_API* MatrixSetTranslate)(QvRealMatrix* m, QvReal tx, QvReal ty);
    QvUnusedSlot unused41_42[2];
    // Append a translation, applied after the matrix's existing steps.
    void(QV_API* MatrixConcatTranslate)(QvRealMatrix* m, QvReal tx, QvReal ty);
    // Append a scale about the origin.
    void(QV_API* MatrixConcatScale)(QvRealMatrix* m, QvReal sh, QvReal sv);
    // Append a rotation about the origin; positive turns counter-clockwise.
    void(QV_API* MatrixConcatRotate)(QvRealMatrix* m, QvReal radians);
} QvRealMathSuite;

QV_SLOT_CHECK(QvRealMathSuite, RealDiv, 8);
QV_SLOT_CHECK(QvRealMathSuite, RealSin, 28);
QV_SLOT_CHECK(QvRealMathSuite, RealCos, 32);
QV_SLOT_CHECK(QvRealMathSuite, DegreeToRadian, 40);
QV_SLOT_CHECK(QvRealMathSuite, RadianToDegree, 44);
QV_SLOT_CHECK(QvRealMathSuite, PointAdd, 60);
QV_SLOT_CHECK(QvRealMathSuite, PointAngle, 76);
QV_SLOT_CHECK(QvRealMathSuite, PointLength, 80);
QV_SLOT_CHECK(QvRealMathSuite, PointInterpolate, 88);
QV_SLOT_CHECK(QvRealMathSuite, MatrixSetTranslate, 160);
QV_SLOT_CHECK(QvRealMathSuite, MatrixConcatTranslate, 172);
QV_SLOT_CHECK(QvRealMathSuite, MatrixConcatScale, 176);
QV_SLOT_CHECK(QvRealMathSuite, MatrixConcatRotate, 180);
