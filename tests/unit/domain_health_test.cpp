/*
 * Checks the health scoring of a SystemSnapshot: each domain has a ladder of scores, the domains
 * are weighed into one system score, and the scores then pick the wording of each domain's record.
 * Ladder tables put each row on a threshold and then one unit below it. Memory shares are taken
 * against kTotal, so a share of 30% is 300000 bytes. Record tests fix every domain score with
 * uniform_scores and change one, so the wording chosen can be traced to that one score.
 */
#include "evaluation/domain_health.h"

#include <gtest/gtest.h>

#include "evaluation_fixtures.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::calm_snapshot;
using testing::kGiB;
using testing::kMiB;

// Shares in these tables are taken from a total of 1,000,000 bytes so that every threshold can be
// hit exactly and missed by one byte.
constexpr uint64_t kTotal = 1000000;

// Score 96 needs user plus system at most 45 and idle at least 55; 84 needs at most 65 and 35; 70
// needs at most 80 and 20; 55 needs at most 90 and 10; anything else scores 34. For example 30 +
// 15.01 = 45.01 is over 45 and drops to 84.
TEST(DomainScores, ProcessorLadder) {
  struct Row {
    float user, system, idle;
    uint8_t score;
  };
  const Row rows[] = {
      {30, 15, 55, 96},    {30, 15.01f, 55, 84}, {30, 15, 54.9f, 84}, {50, 15, 35, 84},
      {50, 15.5f, 35, 70}, {50, 15, 34.9f, 70},  {60, 20, 20, 70},    {60, 20.5f, 20, 55},
      {60, 20, 19.9f, 55}, {70, 20, 10, 55},     {70, 20.5f, 10, 34}, {70, 20, 9.9f, 34},
      {80, 40, 0, 34},     {-5, 0, 90, 96},  // a negative sum counts as an idle processor
  };
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.cpu_user_percent = row.user;
    snapshot.cpu_system_percent = row.system;
    snapshot.cpu_idle_percent = row.idle;
    EXPECT_EQ(score_processor(snapshot), row.score)
        << "user " << row.user << " system " << row.system << " idle " << row.idle;
  }
}

// Available below 3% of total or swap at 50% scores 30; below 5% or swap at 30% scores 42; below
// 8%, swap at 15% or compressed at 35% scores 55; below 12%, swap at 5% or compressed at 25%
// scores 70; below 20% scores 84, else 96.
TEST(DomainScores, MemoryLadder) {
  struct Row {
    uint64_t available, swap, compressed;
    uint8_t score;
  };
  const Row rows[] = {
      {29999, 0, 0, 30},       {30000, 0, 0, 42},       {500000, 500000, 0, 30},
      {500000, 499999, 0, 42}, {49999, 0, 0, 42},       {50000, 0, 0, 55},
      {500000, 300000, 0, 42}, {500000, 299999, 0, 55}, {79999, 0, 0, 55},
      {80000, 0, 0, 70},       {500000, 150000, 0, 55}, {500000, 149999, 0, 70},
      {500000, 0, 350000, 55}, {500000, 0, 349999, 70}, {119999, 0, 0, 70},
      {120000, 0, 0, 84},      {500000, 50000, 0, 70},  {500000, 49999, 0, 96},
      {500000, 0, 250000, 70}, {500000, 0, 249999, 96}, {199999, 0, 0, 84},
      {200000, 0, 0, 96},
  };
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.memory_total_bytes = kTotal;
    snapshot.memory_available_bytes = row.available;
    snapshot.swap_used_bytes = row.swap;
    snapshot.memory_compressed_bytes = row.compressed;
    EXPECT_EQ(score_memory(snapshot), row.score) << "available " << row.available << " swap "
                                                 << row.swap << " compressed " << row.compressed;
  }
  // An unknown total puts memory at the bottom score of 30.
  SystemSnapshot unknown = calm_snapshot();
  unknown.memory_total_bytes = 0;
  EXPECT_EQ(score_memory(unknown), 30);
}

// Free storage of at least 15% scores 96, 8% scores 88, 4% scores 72, 2% scores 55, and anything
// less, or a zero total, scores 38.
TEST(DomainScores, StorageAndDiskLadders) {
  struct StorageRow {
    uint64_t total, available;
    uint8_t score;
  };
  const StorageRow storage_rows[] = {
      {10000, 1500, 96}, {10000, 1499, 88}, {10000, 800, 88}, {10000, 799, 72}, {10000, 400, 72},
      {10000, 399, 55},  {10000, 200, 55},  {10000, 199, 38}, {0, 0, 38},
  };
  for (const StorageRow& row : storage_rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.storage_total_bytes = row.total;
    snapshot.storage_available_bytes = row.available;
    EXPECT_EQ(score_storage(snapshot), row.score) << row.available << " of " << row.total;
  }

  struct DiskRow {
    float rate;
    uint8_t score;
  };
  // Disk activity below 25, 60, 120 and 250 MB/s scores 96, 84, 70 and 55; 250 or more scores 38.
  const DiskRow disk_rows[] = {{24.9f, 96},  {25, 84},  {59.9f, 84},  {60, 70},
                               {119.9f, 70}, {120, 55}, {249.9f, 55}, {250, 38}};
  for (const DiskRow& row : disk_rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.disk_mb_per_second = row.rate;
    EXPECT_EQ(score_disk(snapshot), row.score) << row.rate;
  }

  // In both cases the combined domain takes the lower score: 72 against 55 gives 55, and 72
  // against 84 gives 72.
  SystemSnapshot both = calm_snapshot();
  both.storage_available_bytes = both.storage_total_bytes / 20;  // 5 % free: 72
  both.disk_mb_per_second = 130.0f;                              // 55
  EXPECT_EQ(score_domains(both).storage_and_disk, 55);
  both.disk_mb_per_second = 30.0f;  // 84
  EXPECT_EQ(score_domains(both).storage_and_disk, 72);
}

// One application scores 38 at 80% CPU or half the memory, 55 at 55% or 35%, 70 at 35% or 25%, 84
// at 20% or 15%, and 96 below all of them.
TEST(DomainScores, ApplicationLadderAndTheWorstApplicationGoverns) {
  struct Row {
    float cpu;
    uint64_t memory;
    uint8_t score;
  };
  const Row rows[] = {
      {80, 0, 38}, {79.9f, 0, 55}, {0, 500000, 38}, {0, 499999, 55},
      {55, 0, 55}, {54.9f, 0, 70}, {0, 350000, 55}, {0, 349999, 70},
      {35, 0, 70}, {34.9f, 0, 84}, {0, 250000, 70}, {0, 249999, 84},
      {20, 0, 84}, {19.9f, 0, 96}, {0, 150000, 84}, {0, 149999, 96},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(score_application(testing::application("App", row.cpu, row.memory), kTotal),
              row.score)
        << "cpu " << row.cpu << " memory " << row.memory;
  }
  // With a total of 0, even 900000 bytes counts for nothing and the score stays 96.
  EXPECT_EQ(score_application(testing::application("App", 0, 900000), 0), 96);

  // No applications scores 96; the list then scores as its worst member, so one application at 85%
  // among seven at 2% gives 38.
  SystemSnapshot snapshot = calm_snapshot();
  EXPECT_EQ(score_applications(snapshot), 96);
  for (int i = 0; i < 7; ++i) snapshot.applications.push_back(testing::application("Quiet", 2));
  snapshot.applications.push_back(testing::application("Busy", 85));
  EXPECT_EQ(score_applications(snapshot), 38);
}

// The largest renderer at 30%, browser memory at 72%, 90 renderers or 120% CPU scores 30. The next
// rungs are 20%, 58%, 70 and 85 for 42, then 12%, 45%, 52 and 60 for 55, then 8%, 34%, 36 and 35
// for 70. For 84 the rows show CPU at 22, 24 renderers and memory at 24%.
TEST(DomainScores, BrowserLadder) {
  struct Row {
    uint64_t memory, largest;
    uint32_t renderers;
    float cpu;
    uint8_t score;
  };
  const Row rows[] = {
      {0, 300000, 0, 0, 30}, {0, 299999, 0, 0, 42}, {720000, 0, 0, 0, 30}, {719999, 0, 0, 0, 42},
      {0, 0, 90, 0, 30},     {0, 0, 89, 0, 42},     {0, 0, 0, 120, 30},    {0, 0, 0, 119.9f, 42},
      {0, 200000, 0, 0, 42}, {0, 199999, 0, 0, 55}, {580000, 0, 0, 0, 42}, {579999, 0, 0, 0, 55},
      {0, 0, 70, 0, 42},     {0, 0, 69, 0, 55},     {0, 0, 0, 85, 42},     {0, 0, 0, 84.9f, 55},
      {0, 120000, 0, 0, 55}, {0, 119999, 0, 0, 70}, {450000, 0, 0, 0, 55}, {449999, 0, 0, 0, 70},
      {0, 0, 52, 0, 55},     {0, 0, 51, 0, 70},     {0, 0, 0, 60, 55},     {0, 0, 0, 59.9f, 70},
      {0, 80000, 0, 0, 70},  {0, 79999, 0, 0, 96},  {340000, 0, 0, 0, 70}, {339999, 0, 0, 0, 84},
      {0, 0, 36, 0, 70},     {0, 0, 35, 0, 84},     {0, 0, 0, 35, 70},     {0, 0, 0, 34.9f, 84},
      {0, 0, 0, 22, 84},     {0, 0, 0, 21.9f, 96},  {0, 0, 24, 0, 84},     {230000, 0, 23, 0, 96},
      {240000, 0, 0, 0, 84}, {239999, 0, 0, 0, 96},
  };
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.memory_total_bytes = kTotal;
    BrowserSnapshot b = testing::browser("Firefox", row.memory, row.cpu, row.renderers);
    b.largest_renderer_bytes = row.largest;
    snapshot.browser_health.browsers.push_back(b);
    EXPECT_EQ(score_browser(snapshot), row.score)
        << "memory " << row.memory << " largest " << row.largest << " renderers " << row.renderers
        << " cpu " << row.cpu;
  }
  // A snapshot without browsers scores 96.
  EXPECT_EQ(score_browser(calm_snapshot()), 96);
}

// A label that matches an entry's name wins. Without a match the browser with the most memory is
// taken, and the tie between two 3 GiB entries goes to the later one, Firefox.
TEST(DomainScores, ChosenBrowserFollowsTheLabelThenMemoryThenTheLaterEntry) {
  SystemSnapshot snapshot = calm_snapshot();
  EXPECT_EQ(chosen_browser(snapshot), nullptr);

  snapshot.browser_health.browsers = {testing::browser("Google Chrome", 3 * kGiB),
                                      testing::browser("Safari", 2 * kGiB),
                                      testing::browser("Firefox", 3 * kGiB)};
  snapshot.renderer_health.busiest_browser_label = "Safari";
  EXPECT_EQ(chosen_browser(snapshot)->name, "Safari");

  snapshot.renderer_health.busiest_browser_label = "Microsoft Edge";  // names no entry
  EXPECT_EQ(chosen_browser(snapshot)->name, "Firefox");
  snapshot.renderer_health.busiest_browser_label.reset();
  EXPECT_EQ(chosen_browser(snapshot)->name, "Firefox");
  // The copy the evaluation reads is the label, not the plain name.
  snapshot.renderer_health.busiest_browser = "Safari";
  EXPECT_EQ(chosen_browser(snapshot)->name, "Firefox");
}

// Renderer memory of 45%, 34%, 24% and 14%, or 90, 70, 48 and 28 renderers, score 38, 55, 70 and
// 84; below both gives 96.
TEST(DomainScores, RendererAndWindowServerLadders) {
  struct RendererRow {
    uint64_t memory;
    uint32_t count;
    uint8_t score;
  };
  const RendererRow renderer_rows[] = {
      {450000, 0, 38}, {449999, 0, 55}, {0, 90, 38}, {0, 89, 55},
      {340000, 0, 55}, {0, 70, 55},     {0, 69, 70}, {339999, 0, 70},
      {240000, 0, 70}, {0, 48, 70},     {0, 47, 84}, {239999, 0, 84},
      {140000, 0, 84}, {0, 28, 84},     {0, 27, 96}, {139999, 0, 96},
  };
  for (const RendererRow& row : renderer_rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.memory_total_bytes = kTotal;
    snapshot.renderer_health.total_renderer_memory_bytes = row.memory;
    snapshot.renderer_health.total_renderer_count = row.count;
    EXPECT_EQ(score_renderer(snapshot), row.score) << row.memory << " / " << row.count;
  }

  struct ServerRow {
    uint64_t memory;
    float cpu;
    uint8_t score;
  };
  // Window-server memory of 15%, 10%, 7% and 5%, or CPU of 50, 35, 20 and 12, score 38, 55, 70 and
  // 82; the top rung is 96.
  const ServerRow server_rows[] = {
      {150000, 0, 38}, {149999, 0, 55}, {0, 50, 38}, {0, 49.9f, 55},
      {100000, 0, 55}, {99999, 0, 70},  {0, 35, 55}, {0, 34.9f, 70},
      {70000, 0, 70},  {69999, 0, 82},  {0, 20, 70}, {0, 19.9f, 82},
      {50000, 0, 82},  {49999, 0, 96},  {0, 12, 82}, {0, 11.9f, 96},
  };
  for (const ServerRow& row : server_rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.memory_total_bytes = kTotal;
    snapshot.window_server = testing::window_server(row.cpu, row.memory);
    EXPECT_EQ(score_window_server(snapshot), row.score) << row.memory << " / " << row.cpu;
  }
  EXPECT_EQ(score_window_server(calm_snapshot()), 96);
}

// From the single-domain rows each weight is the gain over 30 divided by 66: memory 0.28 (18.48 /
// 66), processor 0.22, browser 0.18, applications 0.12, disk 0.08, storage and disk 0.06, renderer
// 0.04 and window server 0.02, adding up to 1. The system and storage scores are not weighed.
TEST(DomainScores, SystemScoreWeighsEachDomainAndRoundsHalvesUp) {
  struct Row {
    uint8_t memory, processor, browser, applications, disk, storage_and_disk, renderer,
        window_server;
    uint8_t system;
  };
  const Row rows[] = {
      {96, 96, 96, 96, 96, 96, 96, 96, 96},
      {30, 30, 30, 30, 30, 30, 30, 30, 30},
      // One domain at 96 and the rest at 30 shows each weight on its own.
      {96, 30, 30, 30, 30, 30, 30, 30, 48},  // 48.48
      {30, 96, 30, 30, 30, 30, 30, 30, 45},  // 44.52
      {30, 30, 96, 30, 30, 30, 30, 30, 42},  // 41.88
      {30, 30, 30, 96, 30, 30, 30, 30, 38},  // 37.92
      {30, 30, 30, 30, 96, 30, 30, 30, 35},  // 35.28
      {30, 30, 30, 30, 30, 96, 30, 30, 34},  // 33.96
      {30, 30, 30, 30, 30, 30, 96, 30, 33},  // 32.64
      {30, 30, 30, 30, 30, 30, 30, 96, 31},  // 31.32
      {30, 96, 30, 55, 96, 55, 84, 82, 58},  // exactly 57.5
      {30, 34, 30, 38, 70, 55, 84, 70, 40},  // exactly 39.5
      {84, 70, 55, 96, 38, 38, 55, 82, 70},  // exactly 69.5
  };
  for (const Row& row : rows) {
    DomainScores scores;
    scores.memory = row.memory;
    scores.processor = row.processor;
    scores.browser = row.browser;
    scores.applications = row.applications;
    scores.disk = row.disk;
    scores.storage_and_disk = row.storage_and_disk;
    scores.renderer = row.renderer;
    scores.window_server = row.window_server;
    EXPECT_EQ(weighted_system_score(scores), row.system)
        << int(row.memory) << " " << int(row.processor) << " " << int(row.browser) << " "
        << int(row.applications) << " " << int(row.disk) << " " << int(row.storage_and_disk) << " "
        << int(row.renderer) << " " << int(row.window_server);
  }
}

// 58 and above is healthy ("OK"), 40 to 57 needs attention ("Later"), and 39 and below is critical
// ("Care").
TEST(DomainScores, HealthStateAndStatusWordBoundaries) {
  struct Row {
    uint8_t score;
    HealthState state;
    const char* word;
  };
  const Row rows[] = {
      {100, HealthState::healthy, "OK"},     {58, HealthState::healthy, "OK"},
      {57, HealthState::attention, "Later"}, {40, HealthState::attention, "Later"},
      {39, HealthState::critical, "Care"},   {0, HealthState::critical, "Care"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(health_state_for_score(row.score), row.state) << int(row.score);
    EXPECT_EQ(status_word(row.score), row.word) << int(row.score);
  }
}

TEST(DomainScores, CalmSnapshotScoresNinetySixEverywhere) {
  const DomainScores scores = score_domains(calm_snapshot());
  for (uint8_t score : {scores.system, scores.processor, scores.memory, scores.storage, scores.disk,
                        scores.storage_and_disk, scores.applications, scores.browser,
                        scores.renderer, scores.window_server}) {
    EXPECT_EQ(score, 96);
  }
  // The browser pressure read from the scores also comes out at 96.
  EXPECT_EQ(scores.browser_pressure(), 96);
}

// Sets every score, so a test changing one domain knows what all the others hold.
DomainScores uniform_scores(uint8_t score) {
  DomainScores scores;
  scores.system = scores.processor = scores.memory = scores.storage = scores.disk =
      scores.storage_and_disk = scores.applications = scores.browser = scores.renderer =
          scores.window_server = score;
  return scores;
}

// The score picks the label, headline and detail, while the value and metric texts come from the
// snapshot: 8 GB of 16 GB used gives "50%".
TEST(DomainRecords, MemoryRecordTextsFollowTheScore) {
  const SystemSnapshot snapshot = calm_snapshot();
  const DomainHealth calm = domain_records(snapshot, uniform_scores(96)).memory;
  EXPECT_EQ(calm,
            (DomainHealth{"OK", "Working memory has room.",
                          "8.0 GB available. You still have plenty of room for today's workload.",
                          "8.0 GB of 16.0 GB RAM used, 8.0 GB available, 0 MB swap",
                          "8.0 GB of 16.0 GB used - 0 MB swap", "50%", DomainStatus::ok, 50}));

  struct Row {
    uint8_t score;
    const char* label;
    const char* headline;
    const char* detail;
  };
  const Row rows[] = {
      {84, "OK", "Working memory is carrying weight.",
       "8.0 GB remains. Heavy apps are using RAM, but you can keep going for now."},
      {55, "Later", "Memory is close to reserve.",
       "Only 8.0 GB remains. Swap is building up, so the Mac may start feeling less responsive."},
      {30, "Care", "Memory is on reserve.",
       "Only 8.0 GB remains. Memory is tight enough to interrupt flow soon."},
  };
  for (const Row& row : rows) {
    const DomainHealth record = domain_records(snapshot, uniform_scores(row.score)).memory;
    EXPECT_EQ(record.label, row.label);
    EXPECT_EQ(record.headline, row.headline);
    EXPECT_EQ(record.detail, row.detail);
  }

  // With a swap total the swap is shown as "used of total"; without one, only the used amount is
  // shown, as "0 MB swap".
  SystemSnapshot swapping = snapshot;
  swapping.swap_total_bytes = 2 * kGiB;
  swapping.swap_used_bytes = 512 * kMiB;
  EXPECT_EQ(domain_records(swapping, uniform_scores(70)).memory.metric_label,
            "8.0 GB of 16.0 GB used - 512 MB of 2.0 GB swap");
}

// The Linux layout names the root volume "your computer" instead of "your Mac"; a volume name that
// only contains "Mac" is left unchanged.
TEST(DomainRecords, UnderTheLinuxLayoutTheMachineIsTheComputer) {
  testing::ScopedLayout linux_layout(platform::Layout::kLinux);
  SystemSnapshot snapshot = calm_snapshot();
  snapshot.storage_volume = "/";
  EXPECT_EQ(domain_records(snapshot, uniform_scores(96)).storage.value,
            "500.0 GB of 1000.0 GB used on your computer, 500.0 GB free, 5.0 MB/s disk activity");
  snapshot.storage_volume = "Macintosh HD";  // a name that merely holds the word stays as it is
  EXPECT_EQ(domain_records(snapshot, uniform_scores(96)).storage.value,
            "500.0 GB of 1000.0 GB used on Macintosh HD, 500.0 GB free, 5.0 MB/s disk activity");
}

// "/", the empty name and "123456" are all shown as "your Mac"; other names are shown as given.
TEST(DomainRecords, StorageRecordNamesTheVolumeAndPutsDiskActivityFirst) {
  struct VolumeRow {
    const char* volume;
    const char* shown;
  };
  const VolumeRow volumes[] = {
      {"/", "your Mac"},
      {"", "your Mac"},
      {"123456", "your Mac"},
      {"/Volumes/Work", "/Volumes/Work"},
      {"Macintosh HD", "Macintosh HD"},
  };
  for (const VolumeRow& row : volumes) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.storage_volume = row.volume;
    EXPECT_EQ(domain_records(snapshot, uniform_scores(96)).storage.value,
              std::string("500.0 GB of 1000.0 GB used on ") + row.shown +
                  ", 500.0 GB free, 5.0 MB/s disk activity")
        << row.volume;
  }

  struct HeadlineRow {
    float rate;
    uint8_t storage;
    const char* headline;
  };
  // Disk activity of 120 MB/s or more gives the busy headline whatever the storage score; below
  // that the storage score picks it, with 88 and 72 sharing one headline.
  const HeadlineRow headlines[] = {
      {120.0f, 96, "Disk is busy right now."},     {119.9f, 96, "Disk space has room."},
      {5.0f, 88, "Storage is beginning to fill."}, {5.0f, 72, "Storage is beginning to fill."},
      {5.0f, 55, "Storage is close to reserve."},  {5.0f, 38, "Disk space needs care soon."},
      {300.0f, 38, "Disk is busy right now."},
  };
  for (const HeadlineRow& row : headlines) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.disk_mb_per_second = row.rate;
    DomainScores scores = uniform_scores(96);
    scores.storage = row.storage;
    EXPECT_EQ(domain_records(snapshot, scores).storage.headline, row.headline)
        << row.rate << " / " << int(row.storage);
  }

  // The status word follows storage and disk together.
  DomainScores scores = uniform_scores(96);
  scores.storage_and_disk = 38;
  const DomainHealth record = domain_records(calm_snapshot(), scores).storage;
  EXPECT_EQ(record.label, "Care");
  EXPECT_EQ(record.metric_label, "500.0 GB used of 1000.0 GB - 5.0 MB/s");
  EXPECT_EQ(record.metric_percent, "50%");
}

// At 96 the headline says there is room even with Slack at 80%. At 84 it names an application
// using 35% or more, and idle below 20 gives the low-reserve headline. In the window-server row
// the label becomes "Later" while the processor is at 96, and "WindowServer" is shown as "Desktop
// responsiveness".
TEST(DomainRecords, ProcessorRecordNamesTheBusiestApplication) {
  struct Row {
    uint8_t processor, window_server;
    const char* first_app;  // null: no application
    float first_cpu;
    float idle;
    const char* label;
    const char* headline;
  };
  const Row rows[] = {
      {96, 96, "Slack", 80, 80, "OK", "Processor has room."},
      {84, 96, nullptr, 0, 80, "OK", "Processor is carrying today's workload."},
      {84, 96, "Slack", 35, 80, "OK", "Slack is using active processor time."},
      {84, 96, "Slack", 34.9f, 19.9f, "OK", "Processor reserve is getting low."},
      {96, 55, "WindowServer", 40, 80, "Later",
       "Desktop responsiveness is using active processor time."},
      {34, 96, nullptr, 0, 5, "Care", "Processor reserve is getting low."},
  };
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    snapshot.cpu_idle_percent = row.idle;
    if (row.first_app)
      snapshot.applications.push_back(testing::application(row.first_app, row.first_cpu));
    DomainScores scores = uniform_scores(96);
    scores.processor = row.processor;
    scores.window_server = row.window_server;
    const DomainHealth record = domain_records(snapshot, scores).processor;
    EXPECT_EQ(record.label, row.label) << row.headline;
    EXPECT_EQ(record.headline, row.headline);
  }

  SystemSnapshot snapshot = calm_snapshot();
  snapshot.applications.push_back(testing::application("Slack", 40));
  DomainScores scores = uniform_scores(84);
  EXPECT_EQ(domain_records(snapshot, scores).processor.detail,
            "Slack is using significantly more processor time than normal.");
  // The calm snapshot's figures give 20% used and 80% reserve.
  EXPECT_EQ(domain_records(snapshot, scores).processor.value, "20% processor used, 80% reserve");
  EXPECT_EQ(domain_records(snapshot, scores).processor.metric_label, "20% used - 80% reserve");

  // The used percentage rounds halves away from zero, unlike the formatter's ties to even.
  struct PercentRow {
    float user;
    const char* percent;
  };
  // 130% is capped at "100%", and 0.49 rounds down to "0%".
  for (const PercentRow& row :
       {PercentRow{45.5f, "46%"}, PercentRow{44.5f, "45%"}, PercentRow{0.5f, "1%"},
        PercentRow{0.49f, "0%"}, PercentRow{130.0f, "100%"}}) {
    SystemSnapshot busy = calm_snapshot();
    busy.cpu_user_percent = row.user;
    busy.cpu_system_percent = 0.0f;
    EXPECT_EQ(domain_records(busy, scores).processor.metric_percent, row.percent) << row.user;
  }
}

// With no browser the record says "Healthy" with the healthy status and leaves the metric percent
// empty.
TEST(DomainRecords, BrowserRecord) {
  const DomainHealth none = domain_records(calm_snapshot(), uniform_scores(96)).browser;
  EXPECT_EQ(none,
            (DomainHealth{"Healthy", "No browser pressure detected.",
                          "Browser activity is not standing out right now.", "No browser pressure",
                          "No browser pressure", "", DomainStatus::healthy, std::nullopt}));

  SystemSnapshot snapshot = calm_snapshot();
  testing::add_browser(snapshot, testing::browser("Google Chrome", 4 * kGiB, 30.0f, 10));
  struct Row {
    uint8_t score;
    const char* label;
    const char* headline;
    const char* detail;
  };
  const Row rows[] = {
      {96, "OK", "Google Chrome looks steady.",
       "Browser load is not standing out in this check-in."},
      {84, "OK", "Google Chrome is adding browser load.",
       "Google Chrome is carrying noticeable tab and renderer work, but it can wait."},
      {55, "Later", "Google Chrome is close to reserve.",
       "Google Chrome has enough renderer load to make the next work block feel heavier."},
      {30, "Care", "Google Chrome is likely affecting smoothness.",
       "Google Chrome is one of the likely reasons the Mac may feel slower."},
  };
  for (const Row& row : rows) {
    const DomainHealth record = domain_records(snapshot, uniform_scores(row.score)).browser;
    EXPECT_EQ(record.label, row.label);
    EXPECT_EQ(record.headline, row.headline);
    EXPECT_EQ(record.detail, row.detail);
    // 4 GiB of the 16 GB total gives "25%" at every score; only the label, headline and detail
    // change.
    EXPECT_EQ(record.value, "Google Chrome: 4.0 GB RAM, 30% CPU, 12 processes, 10 renderers");
    EXPECT_EQ(record.metric_label, "4.0 GB of 16.0 GB used - 30% CPU - 10 renderers");
    EXPECT_EQ(record.metric_percent, "25%");
  }
}

// A count of 1 takes the singular noun, while 0 and 2 or more take the plural.
TEST(DomainRecords, BrowserCountsAgreeWithTheirNouns) {
  struct Row {
    uint32_t processes;
    uint32_t renderers;
    const char* value;
    const char* metric;
  };
  const Row rows[] = {
      {1, 1, "Web: 1.0 GB RAM, 30% CPU, 1 process, 1 renderer",
       "1.0 GB of 16.0 GB used - 30% CPU - 1 renderer"},
      {2, 0, "Web: 1.0 GB RAM, 30% CPU, 2 processes, 0 renderers",
       "1.0 GB of 16.0 GB used - 30% CPU - 0 renderers"},
      {3, 2, "Web: 1.0 GB RAM, 30% CPU, 3 processes, 2 renderers",
       "1.0 GB of 16.0 GB used - 30% CPU - 2 renderers"},
  };
  for (const Row& row : rows) {
    SystemSnapshot snapshot = calm_snapshot();
    BrowserSnapshot browser = testing::browser("Web", kGiB, 30.0f, row.renderers);
    browser.process_count = row.processes;
    testing::add_browser(snapshot, browser);
    const DomainHealth record = domain_records(snapshot, uniform_scores(84)).browser;
    EXPECT_EQ(record.value, row.value);
    EXPECT_EQ(record.metric_label, row.metric);
  }
}

// With no application the label is "OK" with the ok status, not the browser record's "Healthy".
TEST(DomainRecords, ApplicationsRecord) {
  const DomainHealth none = domain_records(calm_snapshot(), uniform_scores(96)).applications;
  EXPECT_EQ(none,
            (DomainHealth{"OK", "Applications look steady.",
                          "No application is standing out right now.", "No standout application",
                          "No standout app", "", DomainStatus::ok, std::nullopt}));

  SystemSnapshot snapshot = calm_snapshot();
  // WindowServer at 42% outranks Slack at 3% and is reported as "Desktop responsiveness".
  snapshot.applications = {testing::application("WindowServer", 42.0f, 4 * kGiB),
                           testing::application("Slack", 3.0f)};
  struct Row {
    uint8_t score;
    const char* label;
    const char* headline;
    const char* detail;
  };
  // Scores 55 and 38 share one detail and differ only in label and headline.
  const Row rows[] = {
      {96, "OK", "Applications look steady.",
       "Desktop responsiveness is doing the most work, but it does not look disruptive."},
      {84, "OK", "Desktop responsiveness may need care next.",
       "Desktop responsiveness is carrying noticeable work, but it can wait."},
      {55, "Later", "Desktop responsiveness is close to reserve.",
       "Desktop responsiveness is the main app to care about if your Mac feels heavy."},
      {38, "Care", "Desktop responsiveness may interrupt momentum.",
       "Desktop responsiveness is the main app to care about if your Mac feels heavy."},
  };
  for (const Row& row : rows) {
    const DomainHealth record = domain_records(snapshot, uniform_scores(row.score)).applications;
    EXPECT_EQ(record.label, row.label);
    EXPECT_EQ(record.headline, row.headline);
    EXPECT_EQ(record.detail, row.detail);
    EXPECT_EQ(record.value, "Desktop responsiveness using 4.0 GB RAM and 42% CPU");
    EXPECT_EQ(record.metric_label, "4.0 GB of 16.0 GB used - 42% CPU");
    EXPECT_EQ(record.metric_percent, "25%");
  }
}

}  // namespace
}  // namespace orvane
