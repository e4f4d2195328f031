#include "BZ2files.h"
#include <gtest/gtest.h>
TEST(BZ2File, Placeholder) {}
