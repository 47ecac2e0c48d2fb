// The host services behind the suite tables.
#include <gtest/gtest.h>

#include "host_services.h"
