// The large-file review end to end: a real `orvane session --allow-changes` process with a
// prepared home folder, answering one request at a time as the page would send them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "review_home.h"
#include "session_process.h"
#include "test_support.h"

// Drives a real session process through the large-file review and the recovery check. Each test
// prepares a home folder with sparse files of chosen sizes and ages, sets any environment
// variables, then starts a Session, which copies the environment when it is spawned. It then sends
// requests one at a time and compares each answer as exact JSON. Order matters: trash requests use
// ids from the most recent scan, and a move that takes every selected file empties the review
// until the next scan.
extern char** environ;

namespace orvane {
namespace {

// Keys keep the order they were sent in.
using json = nlohmann::ordered_json;
using testing::kMiB;
using testing::ReviewHome;
using testing::ScopedEnv;
using testing::ScratchFolder;

// A session process fed one line at a time; it inherits the test's environment.
using Session = testing::BasicSessionProcess<json>;

// Uses lstat, so a symbolic link counts as present even when its target is missing.
bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Builds the single-key shape the session answers refusals with, so EXPECT_EQ checks the whole
// sentence.
json error(const std::string& text) {
  return json{{"error", text}};
}

TEST(ReviewSession, ScanRevealMoveAndEveryRefusal) {
  ReviewHome home;
  home.folder(".Trash");
  home.file("Downloads/installer.dmg", 40 * kMiB);
  home.file("Downloads/movie.mov", 30 * kMiB);
  home.file("Documents/edited.pdf", 20 * kMiB);
  // Only an hour old, while the other files default to a month; the scan still lists it but marks
  // it not movable.
  home.file("Desktop/fresh.psd", 15 * kMiB, 3600);
  home.file(".codex/sessions/live.jsonl", 2 * kMiB);
  home.file("Downloads/.git/objects/pack.bin", 50 * kMiB);

  // A fake `open` that records its arguments and prints, which must not reach the answers.
  ScratchFolder tools;
  // The script appends each argument on its own line to open-calls and prints to standard output.
  // An answer of exactly ok null at the reveal proves that output never reached the answer line.
  tools.write(
      "open",
      "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + tools.path() + "/open-calls'\necho opened\n", true);
  // Must be set before the Session below is started, since the child takes its environment at
  // spawn.
  ScopedEnv tools_dir("ORVANE_TOOLS_DIR", tools.path().c_str());

  Session session;
  const json scanned = session.ask("scan_large_files");
  ASSERT_TRUE(scanned.contains("ok")) << scanned;
  const json& found = scanned["ok"];
  EXPECT_EQ(found["partial"], false);
  EXPECT_EQ(found["skipped"], 1);  // the .git folder
  std::map<std::string, json> by_name;
  for (const json& file : found["files"]) by_name[file["name"]] = file;
  ASSERT_EQ(by_name.size(), 5u) << found;
  // installer.dmg leads at 40 MiB, because the 50 MiB pack.bin sits in the skipped .git folder.
  EXPECT_EQ(found["files"][0]["name"], "installer.dmg");
  EXPECT_FALSE(by_name["fresh.psd"]["canTrash"]);
  EXPECT_FALSE(by_name["live.jsonl"]["canTrash"]);
  const std::string installer = by_name["installer.dmg"]["id"];
  const std::string movie = by_name["movie.mov"]["id"];
  const std::string edited = by_name["edited.pdf"]["id"];

  EXPECT_EQ(session.ask("reveal_large_file", {{"id", movie}}), json({{"ok", nullptr}}));
  std::ifstream calls(tools.path() + "/open-calls");
  std::stringstream recorded;
  recorded << calls.rdbuf();
  EXPECT_EQ(recorded.str(), "-R\n" + home.at("Downloads/movie.mov") + "\n");

  const std::string protected_text = "A selected file is protected or has changed. Scan again.";
  // Both counts are refused before any id is checked; the 501 entries are all the same valid id.
  EXPECT_EQ(session.ask("trash_reviewed_files", {{"ids", json::array()}}),
            error("Select between 1 and 500 files"));
  EXPECT_EQ(session.ask("trash_reviewed_files", {{"ids", std::vector<std::string>(501, movie)}}),
            error("Select between 1 and 500 files"));
  // An id this scan never issued makes the whole review count as out of date.
  EXPECT_EQ(session.ask("trash_reviewed_files", {{"ids", {"1-1"}}}),
            error("Scan again: this review is out of date"));
  // A movable file paired with a protected one refuses the whole request; movie.mov is shown still
  // in place further down.
  EXPECT_EQ(session.ask("trash_reviewed_files", {{"ids", {movie, by_name["live.jsonl"]["id"]}}}),
            error(protected_text));
  EXPECT_EQ(session.ask("trash_reviewed_files", {{"ids", {by_name["fresh.psd"]["id"]}}}),
            error(protected_text));
  // Appending changes the file's size and time, so its scanned id no longer matches it.
  std::ofstream(home.at("Documents/edited.pdf"), std::ios::app) << "changed";
  EXPECT_EQ(session.ask("trash_reviewed_files", {{"ids", {movie, edited}}}), error(protected_text));
  EXPECT_TRUE(exists(home.at("Downloads/movie.mov")));

  EXPECT_EQ(session.ask("trash_reviewed_files", {{"ids", {movie, installer}}}),
            json({{"ok",
                   "Moved 2 files to Trash. You can restore them in Finder. This has not freed "
                   "disk space; empty Trash only after reviewing its contents."}}));
  // Moved files are named Orvane-<id>-<original name> inside the Trash.
  EXPECT_TRUE(exists(home.at(".Trash/Orvane-" + movie + "-movie.mov")));
  EXPECT_TRUE(exists(home.at(".Trash/Orvane-" + installer + "-installer.dmg")));
  EXPECT_FALSE(exists(home.at("Downloads/movie.mov")));
  EXPECT_TRUE(exists(home.at("Documents/edited.pdf")));

  // The move emptied the review: the scan's ids are unknown until the next scan.
  EXPECT_EQ(session.ask("trash_reviewed_files", {{"ids", {edited}}}),
            error("Scan again: this review is out of date"));
  EXPECT_EQ(session.ask("reveal_large_file", {{"id", edited}}),
            error("Scan again to review this file"));
  const json rescanned = session.ask("scan_large_files");
  // 5 listed files minus the 2 moved leaves edited.pdf, fresh.psd and live.jsonl.
  EXPECT_EQ(rescanned["ok"]["files"].size(), 3u) << rescanned;
}

TEST(ReviewSession, OpenFilesRedirectedTrashCollisionsAndALongName) {
  ReviewHome home;
  home.folder("elsewhere");
  // Here the Trash is a link to another folder rather than a real folder.
  home.link(home.at("elsewhere"), ".Trash");
  home.file("Downloads/one.zip", 40 * kMiB);
  home.file("Downloads/two.zip", 30 * kMiB);
  home.file("Downloads/three.zip", 20 * kMiB);
  // A 244-character name; the test only checks that it leaves Downloads, not what it is called in
  // the Trash.
  const std::string long_name = std::string(240, 'y') + ".iso";
  home.file("Downloads/" + long_name, 10 * kMiB);

  Session session;
  const json scanned = session.ask("scan_large_files");
  std::map<std::string, std::string> ids;
  for (const json& file : scanned["ok"]["files"]) ids[file["name"]] = file["id"];
  ASSERT_EQ(ids.size(), 4u) << scanned;
  // ids.at throws on a name the scan did not list, so a typo fails loudly instead of sending an
  // empty id.
  const auto move = [&](std::initializer_list<std::string> names) {
    std::vector<std::string> selected;
    for (const auto& name : names) selected.push_back(ids.at(name));
    return session.ask("trash_reviewed_files", {{"ids", selected}});
  };

  {
    // Holding the file open gets the in-use answer, even though the Trash is still a link at this
    // point.
    const int fd = ::open(home.at("Downloads/three.zip").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(move({"one.zip", "three.zip"}),
              error("A selected file is in use. Close its owning app yourself, then scan again."));
    ::close(fd);
  }
  // Once the file is closed, the linked Trash is what stops the move, and nothing lands in the
  // link's target.
  EXPECT_EQ(move({"one.zip"}), error("Trash is unavailable or redirected. No files were moved."));
  EXPECT_TRUE(std::filesystem::is_empty(home.at("elsewhere")));

  // remove deletes the link itself, not its target, so a real Trash folder can take its place.
  std::filesystem::remove(home.at(".Trash"));
  home.folder(".Trash");
  // Takes the exact Trash name two.zip would get, so its move collides while one.zip, listed
  // first, still moves.
  std::ofstream(home.at(".Trash/Orvane-" + ids.at("two.zip") + "-two.zip")) << "already here";
  EXPECT_EQ(move({"one.zip", "two.zip"}), error("Moved 1 file; Trash name collision. Scan again."));
  EXPECT_TRUE(exists(home.at(".Trash/Orvane-" + ids.at("one.zip") + "-one.zip")));
  EXPECT_TRUE(exists(home.at("Downloads/two.zip")));

  // The review was kept after the partial move, so the remaining ids still work; a name too long
  // to keep whole in the Trash moves under a cut one.
  EXPECT_EQ(move({"three.zip", long_name, "two.zip"}),
            error("Moved 2 files; Trash name collision. Scan again."));
  EXPECT_TRUE(exists(home.at(".Trash/Orvane-" + ids.at("three.zip") + "-three.zip")));
  EXPECT_FALSE(exists(home.at("Downloads/" + long_name)));
  EXPECT_TRUE(exists(home.at("Downloads/two.zip")));
}

TEST(ReviewSession, RecoveryCheckFromRecordedTools) {
  testing::RecordedMacTools tools;
  ScopedEnv tools_dir("ORVANE_TOOLS_DIR", tools.path().c_str());
  // PATH points at a folder that does not exist, so no system tool can be found through it.
  ScopedEnv path("PATH", (tools.path() + "/no-such-folder").c_str());
  ScopedEnv user("USER", "alex");
  ScopedEnv layout("ORVANE_PLATFORM", "macos");  // the recorded outputs are a Mac's
  Session session;
  const json answer = session.ask("check_recovery");
  ASSERT_TRUE(answer.contains("ok")) << answer;
  std::vector<std::string> keys;
  // ordered_json keeps the keys in the order the session wrote them, so this list checks that
  // order.
  for (const auto& [key, value] : answer["ok"].items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"collectedAt", "samples", "cpuPercent", "memoryUsedBytes",
                                      "swapBytes", "swapChangeBytes", "diskFreeBytes",
                                      "contributor", "explanation", "suggestedAction"}));
  EXPECT_EQ(answer["ok"]["samples"], 3);
  EXPECT_EQ(answer["ok"]["contributor"], "Visual Studio Code");
  EXPECT_EQ(answer["ok"]["swapChangeBytes"], 0);
  EXPECT_EQ(answer["ok"]["suggestedAction"],
            "Review the application details below. Restart a browser only if you have saved its "
            "work and it remains a contributor, then check again.");
}

}  // namespace
}  // namespace orvane
