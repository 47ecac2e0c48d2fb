// Draws of the host's random generator, as every filter takes them.
#pragma once

#include "api/types.h"

// One draw of the host's random generator, in [0, 1); 0 without the random suite.
QvReal randomDraw(void);
// A sign draw: -1 when the draw is above 0.5, else +1.
QvReal randomSign(void);
