// The storage mission provider: its texts and thresholds, the preview/run pairing, the free-space
// measurement and the open-file gate.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>

#include "platform/file_lock.h"
#include "storage_recovery/free_space.h"
#include "storage_recovery/storage_format.h"
#include "storage_recovery/storage_mission_plan.h"
#include "storage_recovery/storage_mission_provider.h"
#include "storage_recovery/storage_run.h"
#include "storage_test_support.h"

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::StorageHome;
using testing::StorageTools;

// format_bytes uses 1024-based units and stays in the lower unit until the next one is reached, so
// 1,048,575 is shown as 1024 KB. KB and MB are whole numbers, GB has one decimal, and halves round
// to even: 1536 → 2 KB, 2560 → 2 KB, and 1.25 GiB → 1.2 GB. Durations never use hours and always
// say "minutes" from 60 seconds on. The health word changes at 40, 20 and 10 GiB, and each
// boundary value takes the better word.
TEST(StorageFormat, BytesDurationAndHealthWords) {
  struct Bytes {
    uint64_t count;
    const char* text;
  };
  for (const Bytes& b : {Bytes{0, "0 B"}, Bytes{1023, "1023 B"}, Bytes{1024, "1 KB"},
                         Bytes{1536, "2 KB"}, Bytes{2560, "2 KB"}, Bytes{1'048'575, "1024 KB"},
                         Bytes{1'048'576, "1 MB"}, Bytes{536'870'912, "512 MB"},
                         Bytes{1'073'741'823, "1024 MB"}, Bytes{1'073'741'824, "1.0 GB"},
                         Bytes{1'610'612'736, "1.5 GB"}, Bytes{1'342'177'280, "1.2 GB"},
                         Bytes{std::numeric_limits<uint64_t>::max(), "17179869184.0 GB"}}) {
    EXPECT_EQ(format_bytes(b.count), b.text) << b.count;
  }
  struct Words {
    uint64_t seconds;
    const char* text;
  };
  for (const Words& w :
       {Words{0, "Under 1 second"}, Words{1, "1 second"}, Words{2, "2 seconds"},
        Words{59, "59 seconds"}, Words{60, "1 minutes"}, Words{61, "1 minutes 1 seconds"},
        Words{121, "2 minutes 1 seconds"}, Words{3600, "60 minutes"}}) {
    EXPECT_EQ(duration_words(w.seconds), w.text) << w.seconds;
  }
  constexpr uint64_t kGiB = 1'073'741'824;
  EXPECT_EQ(storage_health(40 * kGiB), "Healthy");
  EXPECT_EQ(storage_health(40 * kGiB - 1), "Good");
  EXPECT_EQ(storage_health(20 * kGiB), "Good");
  EXPECT_EQ(storage_health(20 * kGiB - 1), "Getting tight");
  EXPECT_EQ(storage_health(10 * kGiB), "Getting tight");
  EXPECT_EQ(storage_health(10 * kGiB - 1), "Needs care");
}

// Builds one item per size, named item0, item1 and so on in input order, so that later sorting can
// be checked by name.
ActionEstimate estimate_of(const char* action_id, const char* title, const char* confidence,
                           std::vector<uint64_t> sizes) {
  ActionEstimate estimate;
  estimate.action_id = action_id;
  estimate.title = title;
  estimate.confidence = confidence;
  for (size_t i = 0; i < sizes.size(); ++i) {
    RecoveryItem item;
    item.name = "item" + std::to_string(i);
    item.size = sizes[i];
    estimate.items.push_back(item);
  }
  return estimate;
}

// The offer threshold is 262,144,000 bytes, which is exactly 250 × 1,048,576. One byte less gives
// the calm mission with priority 10 and no actions, even though its benefit still rounds up to 250
// MB.
TEST(StorageMissionPlan, OfferedFromTwoHundredFiftyMebibytes) {
  const auto trash = [](uint64_t bytes) {
    return estimate_of("empty-trash", "Empty Trash", "High", {bytes});
  };
  OrvaneMission calm = storage_mission(plan({trash(262'143'999)}));
  EXPECT_EQ(calm.title, "Review larger files for more options.");
  EXPECT_EQ(calm.priority, 10u);
  EXPECT_EQ(calm.estimated_benefit_bytes, 262'143'999u);
  EXPECT_EQ(calm.expected_benefit, "250 MB");
  EXPECT_EQ(calm.estimated_duration, "No care moment needed");
  EXPECT_TRUE(calm.actions.empty());

  OrvaneMission offered = storage_mission(plan({trash(262'144'000)}));
  EXPECT_EQ(offered.title, "I found 250 MB that appears safe to recover.");
  EXPECT_EQ(offered.summary,
            "Recover 250 MB safely. Most of today's recoverable storage comes from empty trash "
            "rather than personal documents.");
  EXPECT_EQ(offered.priority, 80u);
  EXPECT_EQ(offered.confidence, "High");
  EXPECT_EQ(offered.confidence_reason,
            "The mission is limited to items already in Trash or old downloaded installers, and it "
            "does not touch personal documents.");
  EXPECT_EQ(offered.expected_benefit, "Recover 250 MB without affecting personal files.");
  EXPECT_EQ(offered.expected_interruption, "Review each action before continuing");
  ASSERT_EQ(offered.actions.size(), 1u);
  EXPECT_EQ(offered.actions[0].id, "storage-recovery:empty-trash");
  EXPECT_EQ(offered.actions[0].estimated_benefit, "250 MB");
  EXPECT_EQ(offered.actions[0].status, "Ready");

  // Installers and caches plan the same largest amount: the later one names the source.
  OrvaneMission tie = storage_mission(plan(
      {trash(10), estimate_of("empty-trash", "Empty Trash", "High", {}),
       estimate_of("delete-downloaded-installers", "Remove old installers", "High", {200'000'000}),
       estimate_of("clear-obsolete-caches", "Clean temporary files", "Medium",
                   {100'000'000, 100'000'000, 0})}));
  ASSERT_EQ(tie.actions.size(), 3u);  // the empty estimate is not planned
  // The item count includes the zero-byte cache item, even though it adds nothing to the total.
  EXPECT_EQ(tie.actions[2].preview_item_count, 3u);
  // Planning any cache action lowers the mission's confidence from High to Medium and swaps in the
  // cache wording.
  EXPECT_EQ(tie.confidence, "Medium");
  EXPECT_EQ(tie.confidence_reason,
            "The mission includes rebuildable application caches, which are usually safe but may "
            "briefly affect the next launch of an app.");
  EXPECT_NE(tie.summary.find("comes from clean temporary files rather"), std::string::npos);

  // An estimate whose items are all empty has a total of 0 and is not planned either.
  EXPECT_TRUE(plan({estimate_of("empty-trash", "Empty Trash", "High", {0, 0})}).empty());
}

// Of the 700 sizes, every seventh index (100 of them) is 5 bytes and the other 600 are 1000 + i.
// Keeping the 500 largest drops the 100 five-byte items and the 100 smallest of the others. It
// returns 200 as the omitted count and leaves 1000 + 699 = 1699 at the front.
TEST(StorageMissionPlan, PreviewKeepsTheFiveHundredLargestInWalkOrderOnTies) {
  std::vector<uint64_t> sizes;
  for (uint64_t i = 0; i < 700; ++i) sizes.push_back(i % 7 == 0 ? 5 : 1000 + i);
  ActionEstimate estimate = estimate_of("empty-trash", "Empty Trash", "High", sizes);
  EXPECT_EQ(keep_largest_items(estimate), 200u);
  ASSERT_EQ(estimate.items.size(), 500u);
  EXPECT_EQ(estimate.items.front().size, 1699u);
  for (size_t i = 1; i < estimate.items.size(); ++i) {
    EXPECT_GE(estimate.items[i - 1].size, estimate.items[i].size);
  }
  MissionPreview preview = preview_from_estimate(estimate, 200);
  EXPECT_EQ(preview.files.size(), 500u);
  EXPECT_EQ(preview.omitted_count, 200u);
  // The first file's benefit is 1699 / 1024 ≈ 1.66, which is shown as 2 KB.
  EXPECT_EQ(preview.files[0].expected_benefit, "Recover 2 KB");

  // Among equal sizes, the input order survives after the larger item moves to the front, so the
  // sort is stable.
  ActionEstimate ties = estimate_of("x", "X", "High", {3, 9, 3, 3});
  EXPECT_EQ(keep_largest_items(ties), 0u);
  EXPECT_EQ(ties.items[1].name, "item0");
  EXPECT_EQ(ties.items[2].name, "item2");
  EXPECT_EQ(ties.items[3].name, "item3");
  // An action id with no sentence of its own gets the generic finding.
  EXPECT_EQ(preview_from_estimate(ties, 0).what_i_found, "I found recoverable storage.");
}

// Free space is df's fourth field on its second line, read as KiB and multiplied by 1024. For
// example, 2048 KiB gives 2,097,152 bytes.
TEST(FreeSpace, ReadsTheFourthFieldOfTheSecondLine) {
  StorageTools tools;
  tools.set_free_kib(2048);
  EXPECT_EQ(root_free_space_bytes().value(), 2048u * 1024);
  struct Case {
    std::string script;
    std::string failure;
  };
  for (const Case& c : {
           // Trailing carriage returns are accepted, so 7 KiB gives 7168 bytes.
           // 18,014,398,509,481,984 KiB is 2^54, and 2^54 × 1024 = 2^64 does not fit, so the
           // result saturates at the largest uint64_t.
           Case{"printf 'h\\r\\n/dev/x 1 2 7 9\\r\\n'", "7168"},
           Case{"printf 'h\\n/dev/x 1 2 18014398509481984 9\\n'", "18446744073709551615"},
           Case{"exit 1", "Could not measure free space."},
           Case{"printf 'Filesystem\\n'", "Free-space output was incomplete."},
           Case{"printf 'Filesystem\\n/dev/x 1 2\\n'", "Free-space output was incomplete."},
           Case{"printf 'h\\n/dev/x 1 2 12x 9\\n'",
                "Could not parse free space: invalid digit found in string"},
           Case{"printf 'h\\n/dev/x 1 2 \\377 9\\n'",
                "Free-space output was not readable: invalid UTF-8 sequence (ff) at byte 13"},
       }) {
    tools.set_df_script(c.script + "\n");
    auto free = root_free_space_bytes();
    EXPECT_EQ(free ? std::to_string(free.value()) : free.error(), c.failure) << c.script;
  }
  // With df deleted and PATH pointing nowhere, the start failure carries the system error text.
  ScopedEnv nowhere("PATH", "/nonexistent");
  ::unlink((tools.path() + "/df").c_str());
  EXPECT_EQ(root_free_space_bytes().error(),
            "Could not measure free space: No such file or directory");
}

// A provider wired to its own store and lock, and to the test's tools.
struct ProviderSetup {
  ReviewedEstimates store;
  PoisonableMutex care;
  StoragePlanCache plan;
  StorageTools tools;
  // The returned provider keeps pointers to store, care and plan, so the setup must outlive every
  // provider it hands out. Every provider from one setup shares those three objects.
  StorageMissionProvider provider(std::chrono::milliseconds lock_wait = kLockWait) {
    StorageSystem system;
    system.lsof_path = tools.lsof();
    system.application_folders = {};
    system.reviewed = &store;
    system.care = &care;
    system.plan = &plan;
    // This wait bounds how long a run waits for the cross-process care lock.
    // AStepOfAnotherProcessMakesARunWaitThenAnswerBusy shortens it to 50 ms.
    system.care_file.wait = lock_wait;
    return StorageMissionProvider(system);
  }
};

TEST(StorageMissionProvider, RunRemovesExactlyThePreviewedItemsOnce) {
  StorageHome home;
  ProviderSetup setup;
  home.file(".Trash/small", 100, 1);
  home.file(".Trash/large", 5000, 1);
  home.file(".Trash/middle", 900, 1);
  const auto provider = setup.provider();

  auto preview = provider.preview("storage-recovery:empty-trash");
  ASSERT_TRUE(preview) << preview.error();
  std::vector<std::string> listed;
  for (const auto& file : preview.value().files) listed.push_back(file.name);
  // The preview lists items largest first (5000, 900, 100) and totals 6000 bytes.
  EXPECT_EQ(listed, (std::vector<std::string>{"large", "middle", "small"}));
  EXPECT_EQ(preview.value().estimated_recovery_bytes, 6000u);
  EXPECT_EQ(preview.value().what_i_found, "I found items already waiting in Trash.");

  // An item that appears after the preview is not part of the stored review, so it survives the
  // run.
  home.file(".Trash/arrived-later", 100, 1);
  // With zero shrink, free space reads 1000 KiB both times. The recovered amount is therefore 0 B,
  // yet the run still counts as verified. Since 1000 KiB is below 10 GiB, the health word is
  // "Needs care".
  setup.tools.shrink_each_reading(0);
  auto result = provider.execute("storage-recovery:empty-trash");
  ASSERT_TRUE(result) << result.error();
  // lsof receives -n, -P, -F n and --, followed by the previewed paths in preview order; the
  // script records one argument per line.
  EXPECT_EQ(setup.tools.lsof_arguments(), "-n\n-P\n-F\nn\n--\n" + home.at(".Trash/large") + "\n" +
                                              home.at(".Trash/middle") + "\n" +
                                              home.at(".Trash/small") + "\n");
  const MissionResult& run = result.value();
  EXPECT_TRUE(run.success && run.completed && run.verified);
  EXPECT_FALSE(run.skipped || run.failed);
  EXPECT_EQ(run.actions_completed, 3u);
  EXPECT_EQ(run.recovered, "0 B");
  EXPECT_EQ(run.storage_before, "1000 KB");
  EXPECT_EQ(run.storage_health, "Needs care");
  EXPECT_EQ(run.verification, "Orvane measured your free space again after the action.");
  EXPECT_FALSE(home.exists(".Trash/large"));
  EXPECT_TRUE(home.exists(".Trash/arrived-later"));

  // A successful run consumes its stored preview, so running again without a new preview is
  // refused.
  auto again = provider.execute("storage-recovery:empty-trash");
  EXPECT_EQ(again.error(), "Preview this action before approving removal");
}

TEST(StorageMissionProvider, ARunNeverTouchesItemsBeyondTheFiveHundredListed) {
  StorageHome home;
  ProviderSetup setup;
  for (int i = 0; i < 700; ++i) {
    home.file(".Trash/f" + std::to_string(i), 1000 + static_cast<uint64_t>(i), 1);
  }
  const auto provider = setup.provider();
  auto preview = provider.preview("storage-recovery:empty-trash");
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview.value().files.size(), 500u);
  EXPECT_EQ(preview.value().omitted_count, 200u);
  // With sizes of 1000 + i, f699 is the largest, and the 500 kept items run from f699 down to
  // f200.
  EXPECT_EQ(preview.value().files.front().name, "f699");
  EXPECT_EQ(preview.value().files.back().name, "f200");
  auto run = provider.execute("storage-recovery:empty-trash");
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run.value().actions_completed, 500u);
  for (int i = 0; i < 700; ++i) {
    // Only f0 to f199, the omitted items, remain after the run.
    EXPECT_EQ(home.exists(".Trash/f" + std::to_string(i)), i < 200) << i;
  }
}

TEST(StorageMissionProvider, IdentifiersAreStoredExactlyAsSent) {
  StorageHome home;
  ProviderSetup setup;
  home.file(".Trash/a", 100, 1);
  const auto provider = setup.provider();
  // The preview is stored under the id exactly as given. The prefixed form therefore finds nothing
  // to run, while the same short id does.
  ASSERT_TRUE(provider.preview("empty-trash"));
  EXPECT_EQ(provider.execute("storage-recovery:empty-trash").error(),
            "Preview this action before approving removal");
  for (const char* never :
       {"storage-recovery:clear-obsolete-caches", "storage-recovery:nothing", "storage-recovery"}) {
    EXPECT_EQ(provider.execute(never).error(), "Preview this action before approving removal");
  }
  // A bare known action name, or storage-recovery: followed by one, is accepted. An empty or extra
  // part, another prefix, or a change of case is not.
  for (const char* unknown : {"storage-recovery", "storage-recovery:", "Empty-Trash",
                              "storage-recovery:empty-trash:x", "other:empty-trash"}) {
    EXPECT_EQ(provider.preview(unknown).error(),
              "Orvane does not know that storage care action yet.");
    EXPECT_EQ(provider.explain(unknown).error(),
              "Orvane does not know that storage care action yet.");
  }
  EXPECT_TRUE(home.exists(".Trash/a"));
  ASSERT_TRUE(provider.execute("empty-trash"));
  EXPECT_FALSE(home.exists(".Trash/a"));

  auto explained = provider.explain("storage-recovery:delete-downloaded-installers");
  ASSERT_TRUE(explained);
  // Explaining an action with nothing to recover still succeeds, with a benefit of 0 B.
  EXPECT_EQ(explained.value().expected_benefit, "0 B");
  EXPECT_EQ(explained.value().action_id, "storage-recovery:delete-downloaded-installers");
}

TEST(StorageMissionProvider, TheOpenFileGateRefusesUnlessLsofEndsOneWithNoOutput) {
  StorageHome home;
  ProviderSetup setup;
  home.file(".Trash/a", 100, 1);
  const auto provider = setup.provider();
  const std::string refusal =
      "A cleanup file is open or its use could not be checked. No files were removed. Close its "
      "owning app yourself and review again.";
  // Only an lsof that exits 1 with no output on either stream lets a run go ahead. Exit 0,
  // anything on stdout or stderr, or death by a signal each lead to the refusal.
  for (const char* lsof : {"exit 0", "echo p123; exit 1", "echo warning >&2; exit 1",
                           "printf x; exit 1", "kill -9 $$"}) {
    setup.tools.set_lsof_script(std::string(lsof) + "\n");
    ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
    EXPECT_EQ(provider.execute("storage-recovery:empty-trash").error(), refusal) << lsof;
    EXPECT_TRUE(home.exists(".Trash/a"));
  }
  ::unlink(setup.tools.lsof().c_str());
  ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
  EXPECT_EQ(provider.execute("storage-recovery:empty-trash").error(),
            "Could not check whether cleanup files are open");
  EXPECT_TRUE(home.exists(".Trash/a"));
}

TEST(StorageMissionProvider, RealLsofRefusesAFileThisProcessHoldsOpen) {
  StorageHome home;
  ProviderSetup setup;
  home.file(".Trash/open.log", 100, 1);
  home.file(".Trash/closed.log", 100, 1);
  StorageSystem system;
  system.reviewed = &setup.store;
  system.care = &setup.care;
  const StorageMissionProvider provider(system);  // the lsof found when the build was set up
  // The descriptor is held by this very process, so the real lsof reports it and both Trash files
  // stay.
  const int held = ::open(home.at(".Trash/open.log").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
  EXPECT_EQ(provider.execute("storage-recovery:empty-trash").error(),
            "A cleanup file is open or its use could not be checked. No files were removed. Close "
            "its owning app yourself and review again.");
  EXPECT_TRUE(home.exists(".Trash/open.log"));
  EXPECT_TRUE(home.exists(".Trash/closed.log"));
  ::close(held);
  // After the close, a fresh preview is taken, and the run removes both files.
  ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
  auto run = provider.execute("storage-recovery:empty-trash");
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run.value().actions_completed, 2u);
  EXPECT_FALSE(home.exists(".Trash/open.log"));
}

TEST(StorageMissionProvider, SkippedItemsAndAShrinkingDiskAreReported) {
  StorageHome home;
  ProviderSetup setup;
  home.file(".Trash/changes", 4000, 1);
  home.file(".Trash/stays", 3000, 1);
  const auto provider = setup.provider();
  ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
  // Changing the item after its preview makes the run skip it with a review-again error, while the
  // other item is still removed.
  home.age(".Trash/changes", 0.2);
  setup.tools.shrink_each_reading(3);  // another program fills the disk during the run
  auto result = provider.execute("storage-recovery:empty-trash");
  ASSERT_TRUE(result) << result.error();
  const MissionResult& run = result.value();
  // One item is skipped and free space ends 3 KiB lower, so the run is neither a success nor
  // verified and is marked failed. The recovered figure clamps to zero instead of going negative.
  EXPECT_FALSE(run.success || run.completed || run.skipped || run.verified);
  EXPECT_TRUE(run.failed);
  EXPECT_EQ(run.storage_before_bytes, 1000u * 1024);
  EXPECT_EQ(run.storage_after_bytes, 997u * 1024);
  EXPECT_EQ(run.recovered_bytes, 0u);
  EXPECT_EQ(run.recovered, "0 B");
  EXPECT_EQ(run.actions_completed, 1u);
  EXPECT_EQ(run.skipped_items, 1u);
  EXPECT_EQ(run.errors,
            (std::vector<std::string>{"changes: Item changed since preview. Review again."}));
  EXPECT_EQ(run.verification,
            "Orvane ran the action, but macOS has not reported a free-space increase yet.");

  // A run without items verifies whatever the disk does, and still tidies cache folders.
  home.folder("Library/Caches/com.example.tool/empty");
  ASSERT_TRUE(provider.preview("storage-recovery:clear-obsolete-caches"));
  // The cache preview has no items. The run is reported as skipped yet successful and verified,
  // and the empty cache folder is still removed.
  auto empty = provider.execute("storage-recovery:clear-obsolete-caches");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty.value().skipped && empty.value().success && empty.value().verified);
  EXPECT_FALSE(empty.value().failed);
  EXPECT_EQ(empty.value().duration, "Under 1 second");
  EXPECT_FALSE(home.exists("Library/Caches/com.example.tool"));
}

TEST(StorageMissionProvider, FreeSpaceFailuresEndTheRun) {
  StorageHome home;
  ProviderSetup setup;
  home.file(".Trash/a", 100, 1);
  const auto provider = setup.provider();
  // When the first free-space reading fails, the run ends before anything is removed.
  setup.tools.set_df_script("exit 2\n");
  ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
  EXPECT_EQ(provider.execute("storage-recovery:empty-trash").error(),
            "Could not measure free space.");
  EXPECT_TRUE(home.exists(".Trash/a"));
  // The second reading fails: the removal stands and no result is returned.
  setup.tools.set_df_script("if [ -e '" + home.path() +
                            "/.Trash/a' ]; then printf 'h\\n/d 1 2 3\\n'; else exit 2; fi\n");
  // This df answers only while the file exists. The first reading succeeds and the second fails
  // after the removal, so the error is returned even though the file is already gone.
  ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
  EXPECT_EQ(provider.execute("storage-recovery:empty-trash").error(),
            "Could not measure free space.");
  EXPECT_FALSE(home.exists(".Trash/a"));
}

TEST(StorageMissionProvider, ARunWaitsForAnotherStorageStepToFinish) {
  StorageHome home;
  ProviderSetup setup;
  home.file(".Trash/a", 100, 1);
  const auto provider = setup.provider();
  ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));

  std::promise<void> holding, release;
  // The other thread holds the in-process care mutex until release is set, and signals holding
  // once it has the lock.
  std::thread other_step([&] {
    (void)setup.care.with_lock([&] {
      holding.set_value();
      release.get_future().wait();
      return 0;
    });
  });
  holding.get_future().wait();
  auto run = std::async(std::launch::async,
                        [&] { return provider.execute("storage-recovery:empty-trash"); });
  // However long the other step takes, the run has not touched anything yet.
  EXPECT_EQ(run.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_TRUE(home.exists(".Trash/a"));
  // Releasing the mutex lets the waiting run continue, and it then removes the file.
  release.set_value();
  other_step.join();
  auto result = run.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(home.exists(".Trash/a"));
}

TEST(StorageMissionProvider, AStepOfAnotherProcessMakesARunWaitThenAnswerBusy) {
  using namespace std::chrono_literals;
  StorageHome home;
  ProviderSetup setup;
  home.file(".Trash/a", 100, 1);
  const auto provider = setup.provider(50ms);
  {
    // Another Orvane process of this home holds the storage lock, in the data folder.
    auto other = FileLock::acquire(home.at(".local/share/orvane"), "care.lock", 1s, "busy");
    // The care lock file lives in ~/.local/share/orvane. While another holder has it, the run
    // waits its 50 ms and then answers busy without removing anything.
    ASSERT_TRUE(other) << other.error();
    ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
    EXPECT_EQ(provider.execute("storage-recovery:empty-trash").error(),
              "Another Orvane window is cleaning up storage. Try again in a moment.");
    EXPECT_TRUE(home.exists(".Trash/a"));
  }
  // Leaving the scope frees the lock, so a new preview and run succeed.
  ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
  auto run = provider.execute("storage-recovery:empty-trash");
  ASSERT_TRUE(run) << run.error();
  EXPECT_FALSE(home.exists(".Trash/a"));
}

TEST(StorageMissionProvider, ItemsAlreadyGoneArePassedOverAndTheRestRemoved) {
  StorageHome home;
  ProviderSetup setup;
  for (const char* name : {"a", "b", "c", "d"}) home.file(std::string(".Trash/") + name, 1000, 1);
  home.file(".Trash/folder/inside", 1000, 1);
  home.file("Library/Caches/com.example.tool/sub/old", 1000, 30);
  home.file("Library/Caches/com.example.tool/kept", 1000, 30);

  // Gone before the run, the real lsof asked: an app emptied its own folder, another program
  // took a file. They are neither removed nor errors, and the rest goes.
  StorageSystem system;
  system.reviewed = &setup.store;
  system.care = &setup.care;
  const StorageMissionProvider real_lsof(system);
  ASSERT_TRUE(real_lsof.preview("storage-recovery:empty-trash"));
  ASSERT_TRUE(real_lsof.preview("storage-recovery:clear-obsolete-caches"));
  ::unlink(home.at(".Trash/b").c_str());
  std::filesystem::remove_all(home.at(".Trash/folder"));
  std::filesystem::remove_all(home.at("Library/Caches/com.example.tool/sub"));
  struct Case {
    const char* action;
    uint64_t removed;
  };
  // Trash removes a, c and d (3 items), and caches removes only kept (1). The vanished b, folder
  // and sub are neither counted, skipped nor reported as errors.
  for (const Case& c : {Case{"empty-trash", 3}, Case{"clear-obsolete-caches", 1}}) {
    SCOPED_TRACE(c.action);
    auto result = real_lsof.execute(std::string("storage-recovery:") + c.action);
    ASSERT_TRUE(result) << result.error();
    const MissionResult& run = result.value();
    EXPECT_TRUE(run.success && run.completed && run.verified);
    EXPECT_FALSE(run.failed || run.skipped);
    EXPECT_EQ(run.actions_completed, c.removed);
    EXPECT_EQ(run.skipped_items, 0u);
    EXPECT_EQ(run.errors, std::vector<std::string>{});
  }
  for (const char* name :
       {".Trash/a", ".Trash/c", ".Trash/d", "Library/Caches/com.example.tool/kept"}) {
    EXPECT_FALSE(home.exists(name)) << name;
  }

  // Gone while lsof looks: lsof fails on it, and the question is asked again without it.
  home.file(".Trash/stays", 1000, 1);
  home.file(".Trash/goes", 1000, 1);
  // This provider uses the scripted lsof from the setup instead of the real one.
  const auto provider = setup.provider();
  ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
  const std::string goes = home.at(".Trash/goes");
  setup.tools.set_lsof_script("printf '%s\\n' \"$@\" >> '" + setup.tools.path() +
                              "/asked'\nif [ -e '" + goes + "' ]; then rm '" + goes +
                              "'; echo 'lsof: status error on " + goes + "' >&2; fi\nexit 1\n");
  // The script appends each call's arguments to the file named asked. On the first call it deletes
  // goes and fails with a status error. The provider asks again without that path, the second call
  // exits 1 quietly, and only stays is removed.
  auto result = provider.execute("storage-recovery:empty-trash");
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result.value().success);
  EXPECT_EQ(result.value().actions_completed, 1u);
  EXPECT_FALSE(home.exists(".Trash/stays"));
  std::ifstream asked(setup.tools.path() + "/asked");
  std::vector<std::string> names;
  for (std::string line; std::getline(asked, line);) {
    // Only lines that start with a slash are paths; the option lines are skipped.
    if (line.starts_with("/")) names.push_back(line);
  }
  // The first question names both, the second only the one left.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names.back(), home.at(".Trash/stays"));

  // An lsof that keeps failing without anything going refuses the run.
  home.file(".Trash/last", 1000, 1);
  ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
  // A failure that reports on stderr without any path having vanished is not retried into a
  // success.
  setup.tools.set_lsof_script("echo 'lsof: WARNING' >&2\nexit 1\n");
  EXPECT_EQ(provider.execute("storage-recovery:empty-trash").error(),
            "A cleanup file is open or its use could not be checked. No files were removed. Close "
            "its owning app yourself and review again.");
  EXPECT_TRUE(home.exists(".Trash/last"));
}

TEST(StorageMissionProvider, PoisonedLocksTurnEveryCallerAway) {
  StorageHome home;
  home.file(".Trash/a", 100, 1);
  {
    ProviderSetup setup;
    const auto provider = setup.provider();
    ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
    // Throwing inside the store's lock poisons it, so preview and execute then answer "Storage
    // review busy".
    EXPECT_THROW((void)setup.store.lock().with_lock([]() -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(provider.preview("storage-recovery:empty-trash").error(), "Storage review busy");
    EXPECT_EQ(provider.execute("storage-recovery:empty-trash").error(), "Storage review busy");
    EXPECT_TRUE(provider.explain("storage-recovery:empty-trash"));  // never touches the store
  }
  {
    ProviderSetup setup;
    const auto provider = setup.provider();
    ASSERT_TRUE(provider.preview("storage-recovery:empty-trash"));
    // Throwing inside the care mutex poisons it, so the run is refused with the in-progress
    // sentence.
    EXPECT_THROW((void)setup.care.with_lock([]() -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(provider.execute("storage-recovery:empty-trash").error(),
              "Another storage action is in progress");
    // The stored preview was consumed all the same.
    EXPECT_EQ(provider.execute("storage-recovery:empty-trash").error(),
              "Preview this action before approving removal");
  }
  // The file survives both poisoned locks.
  EXPECT_TRUE(home.exists(".Trash/a"));
}

TEST(StorageMissionProvider, LoadOffersOneMissionOrTheFirstFailure) {
  StorageHome home;
  ProviderSetup setup;
  const auto provider = setup.provider();
  // An empty home gives the calm mission: 0 B, priority 10 and no actions.
  auto calm = provider.load();
  ASSERT_TRUE(calm && calm.value());
  EXPECT_EQ(calm.value()->estimated_benefit, "0 B");
  EXPECT_EQ(calm.value()->priority, 10u);
  EXPECT_TRUE(calm.value()->actions.empty());

  // Files the test places are outside changes: the kept plan is let go as by its age.
  home.file(".Trash/movie.mov", 300'000'000, 1);
  home.file("Library/Caches/com.example.tool/x", 1000, 30);
  // Without forget, load would answer from the kept plan and miss the new files.
  setup.plan.forget();
  auto offered = provider.load();
  ASSERT_TRUE(offered && offered.value());
  // 300,000,000 + 1,000 bytes ≈ 286.1 MiB, shown as 286 MB. The cache action is planned second and
  // lowers confidence to Medium.
  EXPECT_EQ(offered.value()->title, "I found 286 MB that appears safe to recover.");
  ASSERT_EQ(offered.value()->actions.size(), 2u);
  EXPECT_EQ(offered.value()->actions[1].id, "storage-recovery:clear-obsolete-caches");
  EXPECT_EQ(offered.value()->confidence, "Medium");

  // A plain file named Downloads makes load fail with the read error instead of leaving out that
  // source.
  home.file("Downloads", 1);
  setup.plan.forget();
  EXPECT_EQ(provider.load().error(),
            "Could not read " + home.path() + "/Downloads: Not a directory");
  // With HOME unset, both load and preview answer the home-folder refusal.
  ScopedEnv no_home("HOME", nullptr);
  EXPECT_EQ(provider.load().error(), "Orvane could not find your home folder.");
  EXPECT_EQ(provider.preview("empty-trash").error(), "Orvane could not find your home folder.");
}

}  // namespace
}  // namespace orvane
