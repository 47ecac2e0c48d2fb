// The suite table of each deliverable, in the order the host's suites are acquired and
// released. A filter names its table in kQvFilter.
#pragma once

#include "filter.h"

enum {
    kQvPufforaSuiteCount = 27,
    kQvWedgerySuiteCount = 30,
    kQvFissuraSuiteCount = 26,
    kQvAngulonSuiteCount = 26,
};

extern const QvSuiteEntry kQvPufforaSuites[];
extern const QvSuiteEntry kQvWedgerySuites[];
extern const QvSuiteEntry kQvFissuraSuites[];
extern const QvSuiteEntry kQvAngulonSuites[];
