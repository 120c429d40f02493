// The decomposition's memory estimate and how it reads.
#include <gtest/gtest.h>

#include "MemoryNeeds.h"

namespace {

TEST(MemoryNeeds, TheEstimateGrowsWithPixelsAndModes) {
  // 660 bytes a pixel and 8 more for every mode kept.
  EXPECT_DOUBLE_EQ(DecompositionBytes(70, 46, 0), 660.0 * 70 * 46);
  EXPECT_DOUBLE_EQ(DecompositionBytes(70, 46, 4), 692.0 * 70 * 46);
  EXPECT_DOUBLE_EQ(DecompositionBytes(70, 46, -3), DecompositionBytes(70, 46, 0));
  // No overflow for sizes an int can hold.
  EXPECT_DOUBLE_EQ(DecompositionBytes(2147483647LL, 2147483647LL, 30),
                   900.0 * 2147483647.0 * 2147483647.0);
}

TEST(MemoryNeeds, ThisMachineSaysHowMuchItHas) {
  EXPECT_GT(PhysicalMemoryBytes(), 64.0 * 1024 * 1024);
}

TEST(MemoryNeeds, BytesReadAsPeopleReadThem) {
  EXPECT_EQ(ByteText(0), "0 bytes");
  EXPECT_EQ(ByteText(1023), "1023 bytes");
  EXPECT_EQ(ByteText(1024), "1.0 KiB");
  EXPECT_EQ(ByteText(3.5 * 1024 * 1024), "3.5 MiB");
  EXPECT_EQ(ByteText(DecompositionBytes(12000, 10000, 1)), "74.7 GiB");
  EXPECT_EQ(ByteText(3.0 * 1024 * 1024 * 1024 * 1024 * 1024 * 1024), "3072.0 PiB");
}

}  // namespace
