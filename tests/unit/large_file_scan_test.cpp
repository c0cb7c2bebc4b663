// The large-file scan on real temporary home folders: roots, limits, protected folders, guidance.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "large_files/file_guidance.h"
#include "large_files/large_file_json.h"
#include "large_files/review_paths.h"
#include "large_files/scan.h"
#include "review_home.h"
#include "test_support.h"

namespace orvane {
namespace {

using testing::kMiB;
using testing::kMonth;
using testing::ReviewHome;
using testing::ScopedEnv;

// The guidance texts a scan attaches to files, compared word for word, so any change in wording
// must be repeated here.
constexpr const char* kProtectedText =
    "Active or indexed history. Review in its owning app; removal here is blocked.";
constexpr const char* kRecentText = "Changed in the last seven days. Protected from removal here.";
constexpr const char* kHistoryText =
    "Removing this archive removes local conversation history. Confirm you no longer need it; "
    "do not assume it is backed up.";
constexpr const char* kModelText =
    "A downloaded model may need downloading again. Check that it is no longer needed.";
constexpr const char* kReviewText =
    "Review this file before removing it. Age and size do not mean it is disposable.";

// Turns a failed scan into an exception carrying its error text, so a test stops with the reason
// instead of reading an empty result.
Scan scan_ok(FileRegistry& registry, const ScanLimits& limits = {}) {
  auto result = scan_large_files(registry, limits);
  if (!result) throw std::runtime_error(result.error());
  return std::move(result).value();
}

std::vector<std::string> names(const Scan& scan) {
  std::vector<std::string> out;
  for (const LargeFile& file : scan.files) out.push_back(file.name);
  return out;
}

// The entry counter part of an id.
uint64_t ordinal(const LargeFile& file) {
  // Ids read stamp, hyphen, counter, so "17-3" gives 3; the counter follows walk order.
  return std::stoull(file.id.substr(file.id.find('-') + 1));
}

TEST(LargeFileScan, EveryRootWithItsCategoryOwnerThresholdAndGuidance) {
  ReviewHome home;
  struct Case {
    const char* file;
    uint64_t bytes;
    const char* category;
    const char* owner;
    bool can_trash;
    const char* guidance;
  };
  // Sizes fall down the table, so the answer (largest first) keeps table order. Each root's file
  // sits exactly on its threshold, and a file one byte below it is never recorded.
  const std::vector<Case> cases{
      {".codex/archived_sessions/a.jsonl", 20 * kMiB, "AI archived history", "Codex", true,
       kHistoryText},
      {".codex/recordings/b.mov", 19 * kMiB, "AI recordings", "Codex", true, kReviewText},
      {".ollama/models/c.bin", 18 * kMiB, "Downloaded AI models", "Ollama", true, kModelText},
      {".cache/huggingface/d.safetensors", 17 * kMiB, "Downloaded AI models", "Hugging Face", true,
       kModelText},
      {".claude/projects/e.jsonl", 16 * kMiB, "AI history \u2014 protected", "Claude", false,
       kProtectedText},
      {".codex/sessions/f.jsonl", 15 * kMiB, "Active history \u2014 protected", "Codex", false,
       kProtectedText},
      {"Downloads/g.zip", 10 * kMiB, "Downloads and archives", "Downloads", true, kReviewText},
      {"Desktop/h.mov", 5 * kMiB + 1, "", "", false, ""},  // below 10 MiB: not recorded
      {"Documents/i.pdf", 10 * kMiB - 1, "", "", false, ""},
      {".codex/recordings/j.mov", kMiB, "AI recordings", "Codex", true, kReviewText},
      {".codex/recordings/k.mov", kMiB - 1, "", "", false, ""},
  };
  for (const Case& c : cases) home.file(c.file, c.bytes);

  FileRegistry registry;
  const Scan found = scan_ok(registry);
  EXPECT_FALSE(found.partial);
  EXPECT_EQ(found.skipped, 0u);
  // Every file entry walked is counted, recorded or not, so all eleven count.
  EXPECT_EQ(found.scanned, cases.size());
  // Only rows with a category are expected back: eight of the eleven, as h, i and k sit below
  // their root's threshold, 10 MiB for Desktop and Documents and 1 MiB for recordings.
  std::vector<const Case*> recorded;
  for (const Case& c : cases) {
    if (*c.category) recorded.push_back(&c);
  }
  ASSERT_EQ(found.files.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    const Case& c = *recorded[i];
    const LargeFile& file = found.files[i];
    SCOPED_TRACE(c.file);
    EXPECT_EQ(file.path, home.at(c.file));
    EXPECT_EQ(file.name, file.path.substr(file.path.rfind('/') + 1));
    EXPECT_EQ(file.bytes, c.bytes);
    EXPECT_EQ(file.category, c.category);
    EXPECT_EQ(file.owner, c.owner);
    EXPECT_EQ(file.can_trash, c.can_trash);
    EXPECT_EQ(file.guidance, c.guidance);
    struct stat info {};
    ASSERT_EQ(::lstat(file.path.c_str(), &info), 0);
    // modified holds whole seconds; the fingerprint joins device, inode, size, seconds and
    // nanoseconds with colons, so a rewrite that changes any of them yields a different
    // fingerprint.
    EXPECT_EQ(file.modified, static_cast<uint64_t>(info.st_mtim.tv_sec));
    EXPECT_EQ(file.fingerprint, std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) +
                                    ":" + std::to_string(info.st_size) + ":" +
                                    std::to_string(info.st_mtim.tv_sec) + ":" +
                                    std::to_string(info.st_mtim.tv_nsec));
  }
  // The registry holds exactly the answer, by id.
  const auto held = registry.with_files([](FileRegistry::Files& content) { return content; });
  ASSERT_TRUE(held);
  ASSERT_EQ(held->size(), found.files.size());
  for (const LargeFile& file : found.files) EXPECT_EQ(held->at(file.id).path, file.path);
}

TEST(LargeFileScan, IdsAreTheStampAndTheEntryCounter) {
  ReviewHome home;
  home.file("Downloads/small-1", 1);
  home.file("Downloads/small-2", 1);
  home.file("Downloads/big", 10 * kMiB);
  FileRegistry registry;
  const auto before = std::chrono::system_clock::now().time_since_epoch();
  const Scan found = scan_ok(registry);
  const auto after = std::chrono::system_clock::now().time_since_epoch();
  ASSERT_EQ(found.files.size(), 1u);
  const std::string& id = found.files[0].id;
  const size_t hyphen = id.find('-');
  ASSERT_NE(hyphen, std::string::npos) << id;
  const uint64_t stamp = std::stoull(id.substr(0, hyphen));
  // The stamp is a wall-clock reading in nanoseconds since the epoch taken during the scan, so it
  // falls between the readings before and after.
  EXPECT_GE(stamp, static_cast<uint64_t>(std::chrono::nanoseconds(before).count()));
  EXPECT_LE(stamp, static_cast<uint64_t>(std::chrono::nanoseconds(after).count()));
  // Three entries are walked and the counter numbers each one, so big gets 1, 2 or 3 depending on
  // listing order.
  EXPECT_GE(ordinal(found.files[0]), 1u);
  EXPECT_LE(ordinal(found.files[0]), 3u);
  EXPECT_EQ(id, std::to_string(stamp) + "-" + std::to_string(ordinal(found.files[0])));

  // A second scan of the same files makes new ids.
  const Scan again = scan_ok(registry);
  ASSERT_EQ(again.files.size(), 1u);
  // The stamp is taken anew for each scan, so the same file gets a different id.
  EXPECT_NE(again.files[0].id, id);
}

TEST(LargeFileScan, MissingRootsAreNotCountedAndALinkedRootIsSkipped) {
  ReviewHome home;
  FileRegistry registry;
  // With no roots present nothing is walked, skipped or counted.
  const Scan empty = scan_ok(registry);
  EXPECT_TRUE(empty.files.empty());
  EXPECT_EQ(empty.skipped, 0u);
  EXPECT_EQ(empty.scanned, 0u);
  EXPECT_FALSE(empty.partial);

  // Downloads links to a real folder holding a big file: it passes the root test but is not walked.
  home.file("elsewhere/big.zip", 20 * kMiB);
  home.link(home.at("elsewhere"), "Downloads");
  // A root that is a file cannot be listed either.
  home.file("Desktop", 20 * kMiB);
  // Downloads linking elsewhere and Desktop being a plain file each count as one skip, and neither
  // is walked, so nothing is scanned.
  const Scan linked = scan_ok(registry);
  EXPECT_TRUE(linked.files.empty());
  EXPECT_EQ(linked.skipped, 2u);
  EXPECT_EQ(linked.scanned, 0u);
  EXPECT_FALSE(linked.partial);
}

TEST(LargeFileScan, ProtectedFoldersAreNotEnteredOutsideProtectedRoots) {
  ReviewHome home;
  for (const char* folder :
       {"Downloads/project/.git", "Downloads/Tool.app", "Documents/Kit.framework",
        "Desktop/Plugin.BUNDLE", "Desktop/helper.xpc", "Documents/secrets", "Downloads/Keychains",
        "Desktop/sessions"}) {
    home.file(std::string(folder) + "/big.bin", 20 * kMiB);
  }
  // Below the protected roots, folders with protected names are entered; their files are listed
  // but never trashable.
  home.file(".codex/sessions/2026/sessions/s.jsonl", 2 * kMiB);
  home.file(".claude/projects/demo/.git/pack.bin", 2 * kMiB);
  // A file named like a protected folder is still recorded, and its path makes it protected.
  home.file("Downloads/Old.app", 20 * kMiB);

  FileRegistry registry;
  const Scan found = scan_ok(registry);
  // Each of the eight protected folders is skipped once without being entered; below the protected
  // roots the .git and sessions folders are entered, and Old.app, a file, is recorded and sorts
  // first at 20 MiB.
  EXPECT_EQ(found.skipped, 8u);
  EXPECT_FALSE(found.partial);
  ASSERT_EQ(found.files.size(), 3u) << ::testing::PrintToString(names(found));
  EXPECT_EQ(found.files[0].name, "Old.app");
  // A protected name anywhere in the path, or a protected root, makes every one of the three
  // untrashable.
  for (const LargeFile& file : found.files) {
    EXPECT_FALSE(file.can_trash) << file.path;
    EXPECT_EQ(file.guidance, kProtectedText) << file.path;
  }
}

TEST(LargeFileScan, LinksAreNeverFollowedNorCounted) {
  ReviewHome home;
  home.file("outside/huge.img", 500 * kMiB);
  home.link(home.at("outside/huge.img"), "Downloads/huge-link.img");
  home.link(home.at("outside"), "Documents/folder-link");
  home.link(home.at("missing"), "Desktop/dangling");
  FileRegistry registry;
  // The three links are counted as walked entries but neither followed, recorded nor skipped, so
  // the 500 MiB target is never seen.
  const Scan found = scan_ok(registry);
  EXPECT_TRUE(found.files.empty());
  EXPECT_EQ(found.skipped, 0u);
  EXPECT_EQ(found.scanned, 3u);
}

TEST(LargeFileScan, FoldersAtDepthEightAreListedAndDeeperOnesSkipped) {
  ReviewHome home;
  std::string depth8 = "Downloads";
  // Builds Downloads/d1 through d8; the folder d8 is listed, so its file is found without making
  // the scan partial.
  for (int depth = 1; depth <= 8; ++depth) depth8 += "/d" + std::to_string(depth);
  home.file(depth8 + "/deep.bin", 10 * kMiB);
  FileRegistry registry;
  const Scan at_limit = scan_ok(registry);
  ASSERT_EQ(at_limit.files.size(), 1u);
  EXPECT_EQ(at_limit.files[0].path, home.at(depth8 + "/deep.bin"));
  EXPECT_FALSE(at_limit.partial);
  EXPECT_EQ(at_limit.skipped, 0u);

  home.file(depth8 + "/d9/deeper.bin", 10 * kMiB);
  // A folder one level deeper is skipped, which counts as one skip and marks the scan partial,
  // while deep.bin is still found.
  const Scan beyond = scan_ok(registry);
  ASSERT_EQ(beyond.files.size(), 1u);
  EXPECT_EQ(beyond.files[0].name, "deep.bin");
  EXPECT_TRUE(beyond.partial);
  EXPECT_EQ(beyond.skipped, 1u);
}

TEST(LargeFileScan, KeepsTheFiveHundredLargestOfMore) {
  ReviewHome home;
  for (uint64_t i = 0; i < 501; ++i) {
    // Sizes are 10 MiB plus the index, all distinct, so the kept 500 run from f500 down to f1.
    home.file("Downloads/f" + std::to_string(i), 10 * kMiB + i);
  }
  FileRegistry registry;
  const Scan found = scan_ok(registry);
  // Partial is set because a file was left out, even though every entry was walked.
  EXPECT_TRUE(found.partial);
  EXPECT_EQ(found.scanned, 501u);
  ASSERT_EQ(found.files.size(), 500u);
  EXPECT_EQ(found.files.front().bytes, 10 * kMiB + 500);
  EXPECT_EQ(found.files.back().bytes, 10 * kMiB + 1);  // f0, the smallest, is left out
  const auto held =
      registry.with_files([](FileRegistry::Files& content) { return content.size(); });
  EXPECT_EQ(held, 500u);

  // Exactly 500 is not partial.
  std::filesystem::remove(home.at("Downloads/f0"));
  EXPECT_FALSE(scan_ok(registry).partial);
}

TEST(LargeFileScan, EqualSizesKeepWalkOrder) {
  ReviewHome home;
  for (const char* file : {"Downloads/a", "Downloads/b", "Downloads/sub/c", "Downloads/d",
                           "Documents/e", ".codex/recordings/f"}) {
    // Six files of the same size, plus a larger one that must sort first.
    home.file(file, 12 * kMiB);
  }
  home.file("Downloads/bigger", 13 * kMiB);
  FileRegistry registry;
  const Scan found = scan_ok(registry);
  ASSERT_EQ(found.files.size(), 7u);
  EXPECT_EQ(found.files[0].name, "bigger");
  // The recordings root comes before Downloads and Documents in the walk.
  EXPECT_EQ(found.files[1].name, "f");
  EXPECT_EQ(found.files.back().name, "e");
  // From the second tied file on, each has a higher counter than the one before, so ties keep walk
  // order.
  for (size_t i = 2; i < found.files.size(); ++i) {
    EXPECT_LT(ordinal(found.files[i - 1]), ordinal(found.files[i])) << found.files[i].path;
  }
}

TEST(LargeFileScan, EntryAndTimeLimitsMakeTheScanPartial) {
  ReviewHome home;
  for (int i = 0; i < 10; ++i) home.file("Downloads/f" + std::to_string(i), 10 * kMiB);
  FileRegistry registry;
  ScanLimits few;
  // Four entries reach the cap; those four are all recorded, and the scan is partial.
  few.max_entries = 4;
  const Scan capped = scan_ok(registry, few);
  EXPECT_TRUE(capped.partial);
  EXPECT_EQ(capped.scanned, 4u);
  EXPECT_EQ(capped.files.size(), 4u);

  ScanLimits no_time;
  // A negative budget has expired before the first entry, so nothing is walked.
  no_time.time_budget = std::chrono::nanoseconds(-1);
  const Scan late = scan_ok(registry, no_time);
  EXPECT_TRUE(late.partial);
  EXPECT_EQ(late.scanned, 0u);
  EXPECT_TRUE(late.files.empty());
}

TEST(LargeFileScan, AStopEndsTheWalkAtTheNextEntryAsALimitWould) {
  ReviewHome home;
  for (int i = 0; i < 10; ++i) home.file("Downloads/f" + std::to_string(i), 10 * kMiB);
  FileRegistry registry;
  std::atomic<bool> stop{false};
  ScanControl control;
  control.stop = &stop;
  // An interval of zero reports before every entry; the callback sets stop once three entries are
  // walked, and the walk ends at the next entry, keeping the three found.
  control.progress_interval = std::chrono::nanoseconds(0);
  control.on_progress = [&](const ScanProgress& walked) {
    if (walked.entries == 3) stop = true;
  };
  auto result = scan_large_files(registry, ScanLimits{}, control);
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result.value().partial);
  EXPECT_EQ(result.value().scanned, 3u);
  EXPECT_EQ(result.value().files.size(), 3u);
  // The registry holds what was found, so those files can be moved.
  const auto kept =
      registry.with_files([](FileRegistry::Files& content) { return content.size(); });
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, 3u);
}

TEST(LargeFileScan, ProgressCountsTheEntriesAndNamesTheRootAtMostOncePerInterval) {
  ReviewHome home;
  for (int i = 0; i < 4; ++i) home.file("Downloads/f" + std::to_string(i), 10 * kMiB);
  home.file("Desktop/d", 10 * kMiB);
  FileRegistry registry;
  std::vector<std::pair<uint64_t, std::string>> told;
  ScanControl every;
  // With a zero interval a report comes before each entry, carrying the count so far and the root
  // being walked; counts never fall.
  every.progress_interval = std::chrono::nanoseconds(0);
  every.on_progress = [&](const ScanProgress& walked) {
    told.emplace_back(walked.entries, std::string(walked.root));
  };
  ASSERT_TRUE(scan_large_files(registry, ScanLimits{}, every));
  ASSERT_FALSE(told.empty());
  for (size_t i = 1; i < told.size(); ++i) EXPECT_LE(told[i - 1].first, told[i].first);
  EXPECT_EQ(told.back().first, 4u);  // before the fifth and last entry
  EXPECT_TRUE(
      std::any_of(told.begin(), told.end(), [](const auto& t) { return t.second == "Downloads"; }));
  EXPECT_TRUE(
      std::any_of(told.begin(), told.end(), [](const auto& t) { return t.second == "Desktop"; }));

  told.clear();
  ScanControl hourly;
  // With an hour between reports none is due within this short scan.
  hourly.progress_interval = std::chrono::hours(1);
  hourly.on_progress = every.on_progress;
  ASSERT_TRUE(scan_large_files(registry, ScanLimits{}, hourly));
  EXPECT_TRUE(told.empty());
}

TEST(LargeFileScan, PipesAndLinksToDevicesAreIgnored) {
  ReviewHome home;
  home.folder("Downloads");
  ASSERT_EQ(::mkfifo(home.at("Downloads/pipe").c_str(), 0644), 0);
  // A pipe and a link to a device each count as walked but are neither recorded nor skipped.
  home.link("/dev/zero", "Downloads/zero");
  FileRegistry registry;
  const Scan found = scan_ok(registry);
  EXPECT_TRUE(found.files.empty());
  EXPECT_EQ(found.skipped, 0u);
  EXPECT_EQ(found.scanned, 2u);
}

TEST(LargeFileScan, UnreadableFoldersAreSkipped) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  ReviewHome home;
  home.file("Documents/closed/big.bin", 20 * kMiB);
  ::chmod(home.at("Documents/closed").c_str(), 0);
  // Permission is taken away before the scan and given back right after it, before any
  // expectation, so the temporary home can be removed even if an expectation fails.
  FileRegistry registry;
  const Scan found = scan_ok(registry);
  ::chmod(home.at("Documents/closed").c_str(), 0755);
  EXPECT_TRUE(found.files.empty());
  EXPECT_EQ(found.skipped, 1u);
}

TEST(LargeFileScan, SevenDaysDecideWhetherAFileIsRecent) {
  ReviewHome home;
  // Ages are in seconds: 604'800 is exactly seven days and old enough, one second less is recent,
  // and a time an hour in the future counts as recent too.
  home.file("Downloads/week-minus-one-second", 10 * kMiB, 604'799);
  home.file("Downloads/week", 11 * kMiB, 604'800);
  home.file("Downloads/future", 12 * kMiB, -3600);
  FileRegistry registry;
  const Scan found = scan_ok(registry);
  // Sizes of 12, 11 and 10 MiB fix the order, so each index names one file.
  ASSERT_EQ(found.files.size(), 3u);
  EXPECT_EQ(found.files[0].name, "future");
  EXPECT_FALSE(found.files[0].can_trash);
  EXPECT_EQ(found.files[0].guidance, kRecentText);
  EXPECT_EQ(found.files[1].name, "week");
  EXPECT_TRUE(found.files[1].can_trash);
  EXPECT_EQ(found.files[2].name, "week-minus-one-second");
  EXPECT_FALSE(found.files[2].can_trash);
  EXPECT_EQ(found.files[2].guidance, kRecentText);
}

TEST(LargeFileScan, ModificationBeforeNineteenSeventyIsZero) {
  ReviewHome home;
  home.file("Downloads/ancient", 10 * kMiB);
  // The access time is left alone and the modification time set to one day before the epoch.
  timespec times[2] = {{0, UTIME_OMIT}, {-86'400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, home.at("Downloads/ancient").c_str(), times, 0), 0);
  FileRegistry registry;
  const Scan found = scan_ok(registry);
  ASSERT_EQ(found.files.size(), 1u);
  // A time before the epoch is reported as 0, which counts as old, while the fingerprint keeps the
  // signed seconds.
  EXPECT_EQ(found.files[0].modified, 0u);
  EXPECT_TRUE(found.files[0].can_trash);
  EXPECT_NE(found.files[0].fingerprint.find(":-86400:0"), std::string::npos)
      << found.files[0].fingerprint;
}

TEST(LargeFileScan, NamesThatAreNotUtf8AreSentReplacedAndKeptAsTheyAre) {
  ReviewHome home;
  // The name mixes a lone byte that is not valid UTF-8 with a valid four-byte sequence.
  home.file("Downloads/caf\xE9-\xF0\x9F\x98\x80.zip", 10 * kMiB);
  FileRegistry registry;
  const Scan found = scan_ok(registry);
  ASSERT_EQ(found.files.size(), 1u);
  // The record keeps the bytes, so the file can be found again; the page gets text.
  EXPECT_EQ(found.files[0].name, "caf\xE9-\xF0\x9F\x98\x80.zip");
  EXPECT_EQ(found.files[0].path, home.at("Downloads/caf\xE9-\xF0\x9F\x98\x80.zip"));
  // The JSON replaces only the invalid byte with U+FFFD and keeps the valid sequence, in the name,
  // path and display path alike.
  const std::string json = to_json(found);
  EXPECT_NE(json.find("\"name\":\"caf\uFFFD-\U0001F600.zip\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"path\":\"" + home.at("Downloads/caf\uFFFD-\U0001F600.zip") + "\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"displayPath\":\"~/Downloads/caf\uFFFD-\U0001F600.zip\""),
            std::string::npos)
      << json;
}

// Videos, Music and Pictures are personal files to review under the linux layout, at the places
// user-dirs.dirs names (else their English names), with the same protection; the macos layout
// keeps to its three folders.
TEST(LargeFileScan, LinuxLayoutAlsoReviewsTheVideosMusicAndPicturesFolders) {
  ReviewHome home;
  // With XDG_CONFIG_HOME unset the folder list is read from HOME/.config/user-dirs.dirs, which
  // names Filme for videos and Musik for music; pictures, not named there, fall back to Pictures.
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  home.file(".config/user-dirs.dirs", 0);
  {
    std::ofstream dirs(home.at(".config/user-dirs.dirs"));
    dirs << "XDG_VIDEOS_DIR=\"$HOME/Filme\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n";
  }
  // The English Videos and Music folders are not reviewed once others are named, the .git folder
  // is not entered, and small.png is under 10 MiB, leaving four files sorted at 350, 20, 15 and 12
  // MiB.
  home.file("Filme/recording.mkv", 350 * kMiB, 2 * kMonth);
  home.file("Filme/caf\xE9.mkv", 20 * kMiB);
  home.file("Filme/project/.git/pack.bin", 50 * kMiB);
  home.file("Musik/set.flac", 15 * kMiB, 86'400);
  home.file("Pictures/scan.tiff", 12 * kMiB);
  home.file("Videos/not-the-named-folder.mkv", 40 * kMiB);
  home.file("Music/not-the-named-folder.flac", 40 * kMiB);
  home.file("Pictures/small.png", 9 * kMiB);

  FileRegistry registry;
  Scan found;
  {
    // The layout is switched for this block only; the scan after it uses the test's default
    // layout.
    testing::ScopedLayout linux_layout(platform::Layout::kLinux);
    found = scan_ok(registry);
  }
  ASSERT_EQ(names(found),
            (std::vector<std::string>{"recording.mkv", "caf\xE9.mkv", "set.flac", "scan.tiff"}));
  const LargeFile& recording = found.files[0];
  EXPECT_EQ(recording.category, "Personal files \u2014 review");
  EXPECT_EQ(recording.owner, "Videos");
  EXPECT_TRUE(recording.can_trash);
  EXPECT_EQ(recording.guidance, kReviewText);
  EXPECT_EQ(found.files[2].owner, "Music");
  EXPECT_FALSE(found.files[2].can_trash);  // changed yesterday
  EXPECT_EQ(found.files[2].guidance, kRecentText);
  EXPECT_EQ(found.files[3].owner, "Pictures");
  const std::string json = to_json(found);
  EXPECT_NE(json.find("\"displayPath\":\"~/Filme/recording.mkv\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"displayPath\":\"~/Filme/caf\uFFFD.mkv\""), std::string::npos) << json;

  EXPECT_TRUE(scan_ok(registry).files.empty()) << "the macos layout reviews none of them";
}

TEST(LargeFileScan, RegistryIsReplacedWholeAndKeptOnFailure) {
  ReviewHome home;
  home.file("Downloads/big", 10 * kMiB);
  FileRegistry registry;
  ASSERT_EQ(scan_ok(registry).files.size(), 1u);
  const auto count = [&] {
    return registry.with_files([](FileRegistry::Files& content) { return content.size(); });
  };
  {
    // An unset HOME and a relative HOME fail alike, and the registry keeps the file from the
    // earlier scan.
    ScopedEnv no_home("HOME", nullptr);
    const auto failed = scan_large_files(registry);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Home folder unavailable");
  }
  {
    ScopedEnv relative_home("HOME", "relative/home");
    const auto failed = scan_large_files(registry);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Home folder unavailable");
  }
  EXPECT_EQ(count(), 1u);
  std::filesystem::remove(home.at("Downloads/big"));
  // A successful scan replaces the registry whole, so finding nothing empties it.
  EXPECT_TRUE(scan_ok(registry).files.empty());
  EXPECT_EQ(count(), 0u);
}

TEST(LargeFileScan, BrokenRegistryLockFailsEveryScan) {
  ReviewHome home;
  FileRegistry registry;
  // A callback that throws inside with_files lets the exception out and leaves the registry
  // broken; every later scan then fails as busy, twice in a row here to show it stays that way.
  EXPECT_THROW((void)registry.with_files(
                   [](FileRegistry::Files&) -> bool { throw std::runtime_error("abnormal end"); }),
               std::runtime_error);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto failed = scan_large_files(registry);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "File review busy");
  }
}

TEST(LargeFileScan, JsonKeysInOrderWithoutTheFingerprint) {
  // HOME is set so the display path can be shortened to ~; the fingerprint is stored on the record
  // but never written to the JSON.
  ScopedEnv home("HOME", "/h");
  Scan scan;
  scan.files.push_back({"17-3", "a \"b\".zip", "/h/Downloads/a \"b\".zip", 10485760, 1700000000,
                        "Downloads and archives", "Downloads", true, kReviewText, "1:2:3:4:5"});
  scan.partial = true;
  scan.skipped = 2;
  scan.scanned = 50000;
  EXPECT_EQ(to_json(scan),
            R"({"files":[{"id":"17-3","name":"a \"b\".zip","path":"/h/Downloads/a \"b\".zip",)"
            R"("displayPath":"~/Downloads/a \"b\".zip",)"
            R"("bytes":10485760,"modified":1700000000,"category":"Downloads and archives",)"
            R"("owner":"Downloads","canTrash":true,"guidance":"Review this file before removing )"
            R"(it. Age and size do not mean it is disposable."}],"partial":true,"skipped":2,)"
            R"("scanned":50000})");
  // An empty scan still writes every key, with an empty files array.
  EXPECT_EQ(to_json(Scan{}), R"({"files":[],"partial":false,"skipped":0,"scanned":0})");
}

TEST(FileGuidance, FirstMatchingRowDecides) {
  struct Case {
    const char* category;
    const char* path;
    std::optional<uint64_t> age;
    bool can_trash;
    const char* guidance;
  };
  // 604'800 seconds is seven days, the first age that is no longer recent.
  const std::optional<uint64_t> old = 604'800;
  // A protected category or a protected folder in the path blocks removal; a recent or unknown age
  // also blocks it; trashable files get history, model or general review text by category.
  for (const Case& c : {
           Case{"AI history \u2014 protected", "/h/.claude/projects/x", old, false, kProtectedText},
           Case{"Downloads and archives", "/h/Downloads/Big.app/x", old, false, kProtectedText},
           Case{"Downloads and archives", "/h/Downloads/x", 604'799, false, kRecentText},
           Case{"Downloads and archives", "/h/Downloads/x", std::nullopt, false, kRecentText},
           Case{"AI archived history", "/h/.codex/archived_sessions/x", old, true, kHistoryText},
           Case{"Downloaded AI models", "/h/.ollama/models/x", old, true, kModelText},
           Case{"AI recordings", "/h/.codex/recordings/x", old, true, kReviewText},
           Case{"Personal files \u2014 review", "/h/Documents/x", old, true, kReviewText},
           // "Contains" is case-sensitive.
           Case{"Old History", "/h/x", old, true, kReviewText},
       }) {
    const FileGuidance judged = judge_file(c.category, c.path, c.age);
    EXPECT_EQ(judged.can_trash, c.can_trash) << c.category << " " << c.path;
    EXPECT_EQ(judged.guidance, c.guidance) << c.category << " " << c.path;
  }
}

TEST(ProtectedComponent, AnyComponentOfThePathCounts) {
  for (const char* path : {"/Users/a/Downloads/Xcode.app/Contents/big", "/a/B.FRAMEWORK",
                           "/a/c.bundle/d", "/a/e.xpc", "/a/.git/objects", "/a/Secrets/x",
                           "/a/sessions", "/a/KEYCHAINS/login", "/Applications.app/x"}) {
    // Any single component can match, and the match ignores case, as Secrets, KEYCHAINS and
    // B.FRAMEWORK show.
    EXPECT_TRUE(protected_component(path)) << path;
  }
  for (const char* path : {"/Users/a/Downloads/app", "/a/.gitignore", "/a/archived_sessions/x",
                           "/a/my.app.zip", "/a/secret", "/a/keychain", "/a/.github/x", "/"}) {
    // Near misses do not count: a longer or shorter name, a suffix that is not at the end of its
    // component, and the bare root, which has no component.
    EXPECT_FALSE(protected_component(path)) << path;
  }
}

}  // namespace
}  // namespace orvane
