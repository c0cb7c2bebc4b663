/*
 * Table tests for the text formatters: sizes in MB, or in GB with one decimal from exactly one GiB
 * up. CPU and disk activity read <1 below 1, keep one decimal below 10 and are whole numbers above
 * that. Swap and percent texts are checked as well.
 */
#include "evaluation/text_format.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(TextFormat, SizesSwitchToGigabytesAtExactlyOneGiB) {
  struct Row {
    uint64_t bytes;
    const char* text;
  };
  const Row rows[] = {
      {0, "0 MB"},
      {512ull * 1024 * 1024, "512 MB"},
      {1073741823ull, "1024 MB"},
      {1073741824ull, "1.0 GB"},
      {13207024435ull, "12.3 GB"},  // 12.3 GiB
      {16ull * 1073741824, "16.0 GB"},
  };
  for (const Row& row : rows) EXPECT_EQ(format_size(row.bytes), row.text) << row.bytes;
}

TEST(TextFormat, CpuAndDiskActivityTexts) {
  struct Row {
    float value;
    const char* cpu;
    const char* disk;
  };
  const Row rows[] = {
      {0.0f, "<1%", "<1 MB/s"},     {0.99f, "<1%", "<1 MB/s"}, {1.0f, "1.0%", "1.0 MB/s"},
      {4.25f, "4.2%", "4.2 MB/s"},  // ties go to even
      {9.94f, "9.9%", "9.9 MB/s"},  {10.0f, "10%", "10 MB/s"}, {54.6f, "55%", "55 MB/s"},
      {312.0f, "312%", "312 MB/s"}, {-3.0f, "<1%", "<1 MB/s"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(format_cpu(row.value), row.cpu) << row.value;
    EXPECT_EQ(format_disk_activity(row.value), row.disk) << row.value;
  }
}

TEST(TextFormat, SwapAndPercentTexts) {
  EXPECT_EQ(format_swap_usage(512ull << 20, 2ull << 30), "512 MB of 2.0 GB swap");
  EXPECT_EQ(format_swap_usage(512ull << 20, 0), "512 MB swap");
  EXPECT_EQ(format_swap_usage(0, 0), "0 MB swap");

  EXPECT_EQ(format_percent(63, 100), "63%");
  EXPECT_EQ(format_percent(2, 3), "67%");
  EXPECT_EQ(format_percent(1, 8), "12%");  // 12.5: the number formatter rounds ties to even
  EXPECT_EQ(format_percent(3, 8), "38%");  // 37.5
  // A zero denominator gives 0% instead of a division by zero.
  EXPECT_EQ(format_percent(5, 0), "0%");
  EXPECT_EQ(format_percent(0, 0), "0%");
}

}  // namespace
}  // namespace orvane
