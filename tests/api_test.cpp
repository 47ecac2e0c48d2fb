// The interface headers compile on their own, and every slot check in them holds
// (the checks are static assertions; this test only has to build).
#include "api/host_api.h"

#include <gtest/gtest.h>

TEST(Api, FourCharacterCodesPackFirstCharacterHigh) {
    EXPECT_EQ(kQvStopErr, 0x53544F50);
    EXPECT_EQ(kQvSuiteNotFoundErr, 0x53214664);
    EXPECT_EQ(kQvBadSelectionErr, 0x2173656C);
    EXPECT_EQ(kQvNoMemoryBlockErr, 0x214D454D);
}
