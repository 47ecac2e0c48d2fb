// Draws of the host's random generator.
#include "random.h"

#include "suites.h"

QvReal randomDraw(void) {
    return sRandom ? sRandom->FloatRnd() : 0.0f;
}

QvReal randomSign(void) {
    return randomDraw() > 0.5f ? -1.0f : 1.0f;
}
