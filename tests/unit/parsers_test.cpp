/*
 * Checks the parsers for text printed by macOS tools: top's CPU line, total memory, vm_stat page
 * figures, sysctl swap usage, df, iostat and ps, using recorded outputs from the fixture folder.
 * Each parser answers in one of three ways: a value or an error sentence, an optional that is
 * empty on bad input, or a fixed fallback such as a 16384-byte page or zero. Overflowing numbers
 * either fail or saturate at kMax. The last test feeds one block of junk to every parser.
 */
#include "collectors/macos/parsers.h"

#include <gtest/gtest.h>

#include <limits>

#include "test_support.h"

namespace orvane {
namespace {

using testing::read_fixture;
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

TEST(SplitLines, DropsCarriageReturnBeforeLineFeedAndNoFinalEmptyLine) {
  // A CR is dropped only before an LF. The interior empty line stays, the final newline adds no
  // empty part, and a lone trailing CR is kept.
  EXPECT_EQ(split_lines("a\r\nb\n\nc\n"), (std::vector<std::string_view>{"a", "b", "", "c"}));
  EXPECT_EQ(split_lines(""), std::vector<std::string_view>{});
  EXPECT_EQ(split_lines("x\r"), std::vector<std::string_view>{"x\r"});
}

TEST(CpuLine, ReadsTheLastSampleOfRecordedTop) {
  auto cpu = read_cpu_line(read_fixture("macos/top.txt"));
  ASSERT_TRUE(cpu) << cpu.error();
  EXPECT_FLOAT_EQ(cpu->user_percent, 5.12f);
  EXPECT_FLOAT_EQ(cpu->system_percent, 10.25f);
  EXPECT_FLOAT_EQ(cpu->idle_percent, 84.61f);
}

// Only the last CPU line counts, so an incomplete last sample fails despite a complete earlier
// one. The label must begin the line, with only leading space allowed before it.
TEST(CpuLine, FailsOnAnIncompleteLastSampleOrAMisplacedLabel) {
  for (const char* text : {
           "CPU usage: 1% user, 2% sys, 97% idle\nCPU usage: 5% user, 10% sys\n",
           "Load: CPU usage: 1% user, 2% sys, 97% idle\n",
           "",
           "no cpu here\n",
           "CPU usage: x% user, 2% sys, 97% idle\n",
       }) {
    auto cpu = read_cpu_line(text);
    ASSERT_FALSE(cpu) << text;
    EXPECT_EQ(cpu.error(), "Could not read CPU reserve.");
  }
  auto indented = read_cpu_line("   CPU usage: 1.5% user, 2% sys, 96.5% idle\r\n");
  ASSERT_TRUE(indented);
  EXPECT_FLOAT_EQ(indented->idle_percent, 96.5f);
}

TEST(CpuComponent, NumberIsBoundedByColonOrSpace) {
  // The number may follow the colon directly. A label that is absent, or has no number before its
  // percent sign, gives nothing.
  EXPECT_EQ(parse_cpu_component("CPU usage:5% user", "user"), 5.0f);
  EXPECT_EQ(parse_cpu_component("12.5% sys", "sys"), 12.5f);
  EXPECT_EQ(parse_cpu_component("CPU usage: 5% user", "idle"), std::nullopt);
  EXPECT_EQ(parse_cpu_component("CPU usage: ,% user", "user"), std::nullopt);
}

TEST(TotalMemory, ParsesTrimmedDecimalOrNamesTheFault) {
  // Surrounding white space is trimmed and a leading plus is accepted. A bare plus reads as empty,
  // a minus is an invalid digit, and 18446744073709551616 is one past the 64-bit maximum.
  EXPECT_EQ(read_total_memory(" 17179869184\n").value(), 17179869184u);
  EXPECT_EQ(read_total_memory("+42").value(), 42u);
  struct Case {
    const char* text;
    const char* sentence;
  };
  for (const Case& c : {
           Case{"", "Could not parse total memory: cannot parse integer from empty string"},
           Case{"+", "Could not parse total memory: cannot parse integer from empty string"},
           Case{"-5", "Could not parse total memory: invalid digit found in string"},
           Case{"16 GB", "Could not parse total memory: invalid digit found in string"},
           Case{"18446744073709551616",
                "Could not parse total memory: number too large to fit in target type"},
       }) {
    auto total = read_total_memory(c.text);
    ASSERT_FALSE(total) << c.text;
    EXPECT_EQ(total.error(), c.sentence);
  }
}

TEST(VmStat, PageSizeAndPageCounts) {
  const std::string text = read_fixture("macos/vm_stat.txt");
  // The page size comes from the "(page size of N bytes)" phrase and falls back to 16384 when that
  // phrase is absent or its size is not a number.
  EXPECT_EQ(read_page_size(text), 16384u);
  EXPECT_EQ(read_page_size("Mach Virtual Memory Statistics: (page size of 4096 bytes)\n"), 4096u);
  EXPECT_EQ(read_page_size("Pages free: 5.\n"), 16384u);
  EXPECT_EQ(read_page_size("(page size of lots bytes)"), 16384u);
  EXPECT_EQ(read_page_size(""), 16384u);

  // The label must start the line and be followed at once by a colon, and spaces after the colon
  // are skipped. A missing label or an overflowing count gives 0.
  EXPECT_EQ(parse_vm_pages(text, "Pages free"), 12345u);
  EXPECT_EQ(parse_vm_pages(text, "Pages occupied by compressor"), 112233u);
  EXPECT_EQ(parse_vm_pages("Pages free:      1234.\n", "Pages free"), 1234u);
  // Commas are skipped and reading stops at the period, so 1,234 gives 1234 and the later ": 99"
  // is ignored.
  EXPECT_EQ(parse_vm_pages("Pages free: 1,234. : 99\n", "Pages free"), 1234u);
  EXPECT_EQ(parse_vm_pages(text, "Pages nonexistent"), 0u);
  EXPECT_EQ(parse_vm_pages(" Pages free: 7.\n", "Pages free"), 0u);  // no white space skipped
  EXPECT_EQ(parse_vm_pages("Pages free 7.\n", "Pages free"), 0u);
  EXPECT_EQ(parse_vm_pages("Pages free: 99999999999999999999.\n", "Pages free"), 0u);
}

// k is 1024, M is 1048576 and G is 1073741824, and a number with no unit counts as M: 512 gives
// 536870912 and 2.5 gives 2621440. An unknown suffix leaves plain bytes, so 3.5 becomes 4.
TEST(SwapBytes, UnitsAndRounding) {
  const std::string text = read_fixture("macos/sysctl_swapusage.txt");
  EXPECT_EQ(parse_swap_bytes(text, "total"), 2147483648u);
  EXPECT_EQ(parse_swap_bytes(text, "used"), 1080819712u);
  struct Case {
    const char* text;
    std::optional<uint64_t> bytes;
  };
  for (const Case& c : {
           Case{"total = 1.5G", 1610612736u},
           Case{"total = 512", 536870912u},
           Case{"total = 3.5X", 4u},
           Case{"total = 2k", 2048u},
           Case{"total = 2.5 ", 2621440u},
           Case{"total = G", std::nullopt},
           Case{"total = 1.2.3M", std::nullopt},
           Case{"used = 1M", std::nullopt},
           Case{"total = 99999999999999999999999G", kMax},
       }) {
    EXPECT_EQ(parse_swap_bytes(c.text, "total"), c.bytes) << c.text;
  }
}

TEST(Kib, ScalesSaturatesAndNamesTheLabel) {
  // Values are KiB times 1024, saturating: 2^54 KiB is 2^64 bytes, one past the maximum. The label
  // names the figure in the error sentence.
  EXPECT_EQ(parse_kib("4", "x").value(), 4096u);
  EXPECT_EQ(parse_kib("18446744073709551615", "x").value(), kMax);
  EXPECT_EQ(parse_kib("18014398509481984", "x").value(), kMax);  // 2^54 KiB overflows bytes
  auto bad = parse_kib("12a", "process memory");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Could not parse process memory: invalid digit found in string");
}

TEST(StorageLine, ReadsRecordedDf) {
  auto storage = read_storage_line(read_fixture("macos/df.txt"));
  ASSERT_TRUE(storage) << storage.error();
  EXPECT_EQ(storage->total_bytes, 482797652ull * 1024);
  EXPECT_EQ(storage->used_bytes, 321456780ull * 1024);
  EXPECT_EQ(storage->available_bytes, 139876543ull * 1024);
  EXPECT_EQ(storage->volume, "2345678");
}

TEST(StorageLine, Failures) {
  struct Case {
    const char* text;
    const char* sentence;
  };
  for (const Case& c : {
           // A header alone, or no text at all, cannot be read, and a five-field data line is
           // incomplete. With x y z the total is the one reported, so total is parsed before used.
           Case{"Filesystem 1024-blocks Used\n", "Could not read root storage information."},
           Case{"", "Could not read root storage information."},
           Case{"h\n/dev/disk3s5 100 50 50 50%\n", "Root storage information was incomplete."},
           Case{"h\n/dev/disk3s5 100 -50 50 50% 7\n",
                "Could not parse used storage: invalid digit found in string"},
           Case{"h\n/dev/disk3s5 x y z 50% 7\n",
                "Could not parse total storage: invalid digit found in string"},
       }) {
    auto storage = read_storage_line(c.text);
    ASSERT_FALSE(storage) << c.text;
    EXPECT_EQ(storage.error(), c.sentence);
  }
  // CR LF endings are accepted, and in a six-field line the volume is the last field.
  auto six = read_storage_line("h\r\n/dev/disk3s5 100 50 40 50% /\r\n");
  ASSERT_TRUE(six);
  EXPECT_EQ(six->volume, "/");
}

TEST(DiskThroughput, LastNumericLastFieldWins) {
  // The value is the last field of the last line that ends in a number. Trailing words and blank
  // lines are passed over, and if no line ends in a number the result is 0.
  EXPECT_FLOAT_EQ(read_disk_throughput(read_fixture("macos/iostat.txt")), 0.05f);
  EXPECT_FLOAT_EQ(read_disk_throughput("  disk0\n KB/t tps MB/s\n"), 0.0f);
  EXPECT_FLOAT_EQ(read_disk_throughput(" 1 2 3.5\n trailing words\n\n"), 3.5f);
  EXPECT_FLOAT_EQ(read_disk_throughput(""), 0.0f);
}

TEST(ElapsedSeconds, Forms) {
  struct Case {
    const char* text;
    std::optional<uint64_t> seconds;
  };
  for (const Case& c : {
           // The forms are MM:SS, HH:MM:SS and D-HH:MM:SS. 05:07 is 5×60+7 = 307, 01:02:03 is
           // 3600+120+3 = 3723, and 2-00:00:01 is 2×86400+1 = 172801. Overflow saturates at kMax.
           Case{"05:07", 307u},
           Case{"01:02:03", 3723u},
           Case{"2-00:00:01", 172801u},
           Case{"1:2:3:4", std::nullopt},
           Case{"x-10:00", std::nullopt},
           Case{"42", std::nullopt},
           Case{"", std::nullopt},
           Case{"1-2-03:04", std::nullopt},
           Case{"10:-5", std::nullopt},
           Case{"999999999999999999-00:00", kMax},
           Case{"18446744073709551615:59", kMax},
       }) {
    EXPECT_EQ(parse_elapsed_seconds(c.text), c.seconds) << c.text;
  }
}

TEST(ProcessLines, RecordedPsAndOddLines) {
  const auto processes = read_process_lines(read_fixture("macos/ps.txt"));
  // The command is the rest of the line, spaces included, and rss is in KiB, so 12288 KiB is
  // 12582912 bytes.
  ASSERT_EQ(processes.size(), 18u);
  EXPECT_EQ(processes[0].command, "/sbin/launchd");
  EXPECT_EQ(processes[0].rss_bytes, 12288u * 1024);
  EXPECT_EQ(processes[0].elapsed_seconds, 10u * 86400 + 2 * 3600 + 3 * 60 + 4);
  EXPECT_EQ(processes[1].user, "_windowserver");
  EXPECT_FLOAT_EQ(processes[1].cpu_percent, 4.5f);
  EXPECT_EQ(processes[12].command, "/Applications/Big Editor.app/Contents/MacOS/Big Editor");

  // The columns are a leading number, resident KiB, CPU percent, elapsed time, user, then the
  // command. A line needs all six, and blank lines are dropped.
  const auto odd = read_process_lines(
      "1 2 3 4\n"                          // too few tokens
      "1 2 3.0 05:00 alex\n"               // no command
      "7 lots abc never alex /bin/tool\n"  // bad numbers become zero or absent
      "\n");
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].rss_bytes, 0u);
  EXPECT_EQ(odd[0].cpu_percent, 0.0f);
  EXPECT_EQ(odd[0].elapsed_seconds, std::nullopt);
  EXPECT_EQ(odd[0].command, "/bin/tool");
}

TEST(Parsers, AbsurdInputGivesTheDocumentedAnswers) {
  std::string many;
  // Every line is kept despite a CPU of 1e30 and a negative elapsed time, so the count matches the
  // 10000 lines.
  for (int i = 0; i < 10000; ++i) many += "1 100 1e30 -5 u /Applications/A.app/a\n";
  EXPECT_EQ(read_process_lines(many).size(), 10000u);
  using namespace std::string_literals;
  // Not UTF-8, a NUL, stray separators and a long run of colons.
  const std::string junk = "\xff\xfe\0\n:%%% user\n=\n-\n"s + std::string(5000, ':');
  // The s literal keeps the embedded NUL. Four bytes of prefix, 10 + 2 + 2 for the next lines and
  // 5000 colons make 5018, whereas a plain character pointer would stop at the NUL.
  ASSERT_EQ(junk.size(), 5018u);
  auto cpu = read_cpu_line(junk);
  ASSERT_FALSE(cpu);
  EXPECT_EQ(cpu.error(), "Could not read CPU reserve.");
  auto total = read_total_memory(junk);
  ASSERT_FALSE(total);
  EXPECT_EQ(total.error(), "Could not parse total memory: invalid digit found in string");
  auto storage = read_storage_line(junk);
  ASSERT_FALSE(storage);
  EXPECT_EQ(storage.error(), "Root storage information was incomplete.");
  EXPECT_EQ(read_page_size(junk), 16384u);
  EXPECT_EQ(parse_vm_pages(junk, ":"), 0u);
  EXPECT_EQ(parse_swap_bytes(junk, "total"), std::nullopt);
  EXPECT_EQ(read_disk_throughput(junk), 0.0f);
  EXPECT_EQ(parse_elapsed_seconds(junk), std::nullopt);
  EXPECT_EQ(read_process_lines(junk).size(), 0u);
}

}  // namespace
}  // namespace orvane
