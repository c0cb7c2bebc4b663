// The storage mission end to end: a real orvane session, a prepared home folder, the Linux df
// stand-in and the real lsof.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/process.h"
#include "storage_test_support.h"

namespace orvane {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::StorageHome;

class StorageMissionSession : public ::testing::Test {
 protected:
  // Answers of one session, one JSON value per request.
  std::vector<nlohmann::json> session(const std::vector<nlohmann::json>& requests,
                                      bool allow_changes = true) {
    // Requests are written one JSON value per line, so the session is expected to answer each line
    // with exactly one line of JSON, in the same order.
    std::string input;
    for (const auto& request : requests) input += request.dump() + "\n";
    scratch.write("requests", input);
    std::vector<std::string> args{"session"};
    // Without --allow-changes, the session refuses run_mission_action. The second block of
    // RefusalsAnswerTheirSentenceAndRemoveNothing relies on this.
    if (allow_changes) args.push_back("--allow-changes");
    // The binary reads the requests file written just above. If the process cannot be started, the
    // expectation fails and the helper returns no answers.
    auto output = run_process(ORVANE_BINARY, args, scratch.path() + "/requests");
    EXPECT_TRUE(output) << output.error();
    if (!output) return {};
    EXPECT_EQ(output.value().exit_status, 0) << output.value().standard_error;
    std::vector<nlohmann::json> answers;
    std::istringstream lines(output.value().standard_output);
    // Each output line is parsed on its own, and nlohmann::json::parse throws on a malformed line,
    // which fails the test.
    for (std::string line; std::getline(lines, line);)
      answers.push_back(nlohmann::json::parse(line));
    EXPECT_EQ(answers.size(), requests.size()) << output.value().standard_output;
    // Resizing pads missing answers with null JSON values, or drops extra ones. Callers can then
    // index by request position even after the count check above has failed.
    answers.resize(requests.size());
    return answers;
  }

  // Builds a request in the session's wire shape, {"command": ..., "args": {...}}, with an empty
  // args object by default.
  static nlohmann::json call(const char* command, nlohmann::json args = nlohmann::json::object()) {
    return {{"command", command}, {"args", std::move(args)}};
  }
  // Mission actions carry their identifier under the key actionId.
  static nlohmann::json action(const char* command, const std::string& id) {
    return call(command, {{"actionId", id}});
  }
  // A refused request comes back as an object holding one error string instead of an ok value.
  static nlohmann::json error(const std::string& text) { return {{"error", text}}; }

  ScratchFolder scratch;
  ScopedEnv tools{"ORVANE_TOOLS_DIR", ORVANE_COMPAT_BIN_DIR};
  // The age variables are held at nullptr for every test, so values set outside the test cannot
  // move the installer and cache age limits that the files below are aged against.
  ScopedEnv installer_age{"ORVANE_INSTALLER_MIN_AGE_DAYS", nullptr};
  ScopedEnv cache_age{"ORVANE_CACHE_MIN_AGE_DAYS", nullptr};
};

TEST_F(StorageMissionSession, PreviewListsRunRemovesAndReportsMeasuredSpace) {
  StorageHome home;
  // Trash holds 300,000,000 + 70,000 + 4,096 = 300,074,096 bytes of listed items. Dividing by
  // 1,048,576 gives about 286.2, which the mission title shows as 286 MB.
  home.file(".Trash/video.mov", 300'000'000, 2);
  home.file(".Trash/notes.txt", 4096, 2);
  home.file(".Trash/album/cover.jpg", 70'000, 2);
  // A zero-byte item is never listed in the preview, so it is still present after the run.
  home.file(".Trash/empty.txt", 0, 2);
  home.file("Documents/thesis.tex", 123);
  // The link in Trash points at a personal document. It is previewed, but the run refuses it, and
  // neither the link nor its target is removed.
  home.link(".Trash/thesis-link", home.at("Documents/thesis.tex"));
  // There are two installers of equal size, but only one is counted later: 50,000 / 1,024 ≈ 48.8,
  // which is shown as 49 KB.
  home.file("Downloads/Tool-2.4.dmg", 50'000, 30);
  home.file("Downloads/fresh.dmg", 50'000, 1);
  home.file("Library/Caches/com.example.editor/blob", 9000, 30);
  home.file("Library/Caches/com.google.Chrome/blob", 9000, 30);
  const std::string trash = "storage-recovery:empty-trash";

  // Order matters here. A run consumes the preview before it, so the second Trash run is refused.
  // The installer action is only explained, never previewed, so its run is refused as well.
  const auto answers = session({
      call("get_orvane_missions"),
      action("preview_mission_action", trash),
      action("run_mission_action", trash),
      action("run_mission_action", trash),
      action("preview_mission_action", "storage-recovery:clear-obsolete-caches"),
      action("explain_mission_action", "storage-recovery:delete-downloaded-installers"),
      action("run_mission_action", "storage-recovery:delete-downloaded-installers"),
      call("route_ask_orvane", {{"query", "Why is my Mac slow?"}}),
      action("preview_mission_action", "photos:import"),
      action("preview_mission_action", ":empty-trash"),
      call("get_orvane_missions"),
  });
  ASSERT_EQ(answers.size(), 11u);

  const auto& top = answers[0]["ok"]["topMission"];
  EXPECT_EQ(top["title"], "I found 286 MB that appears safe to recover.");
  EXPECT_EQ(top["priority"], 80);
  std::vector<std::string> planned;
  for (const auto& a : top["actions"]) planned.push_back(a["id"]);
  // The plan orders the actions as Trash first, then installers, then caches.
  EXPECT_EQ(planned,
            (std::vector<std::string>{trash, "storage-recovery:delete-downloaded-installers",
                                      "storage-recovery:clear-obsolete-caches"}));
  EXPECT_EQ(answers[0]["ok"]["otherOpportunities"], nlohmann::json::array());

  const auto& preview = answers[1]["ok"];
  std::vector<std::string> listed;
  for (const auto& file : preview["files"]) listed.push_back(file["path"]);
  // Items are listed largest first: the 300,000,000-byte movie, then the 70,000-byte album folder
  // as one entry, then the 4,096-byte notes, then the link.
  EXPECT_EQ(listed, (std::vector<std::string>{"~/.Trash/video.mov", "~/.Trash/album",
                                              "~/.Trash/notes.txt", "~/.Trash/thesis-link"}));
  EXPECT_EQ(preview["omittedCount"], 0);
  EXPECT_EQ(preview["files"][0]["size"], "286 MB");

  const auto& run = answers[2]["ok"];
  ASSERT_TRUE(run.is_object()) << answers[2];
  EXPECT_EQ(run["actionsCompleted"], 3);
  EXPECT_EQ(run["errors"],
            nlohmann::json::array({"thesis-link: Item path changed or is redirected."}));
  EXPECT_EQ(run["failed"], true);
  const uint64_t before = run["storageBeforeBytes"], after = run["storageAfterBytes"];
  // Recovered bytes are the measured gain in free space, clamped to zero when free space did not
  // grow.
  EXPECT_EQ(run["recoveredBytes"].get<uint64_t>(), after >= before ? after - before : 0);
  EXPECT_EQ(run["recoveredSpaceBytes"], run["recoveredBytes"]);
  EXPECT_EQ(run["currentFreeSpaceBytes"], after);
  EXPECT_FALSE(home.exists(".Trash/video.mov"));
  EXPECT_FALSE(home.exists(".Trash/album"));
  EXPECT_FALSE(home.exists(".Trash/notes.txt"));
  EXPECT_TRUE(home.exists(".Trash/empty.txt"));
  EXPECT_TRUE(home.exists(".Trash/thesis-link"));
  EXPECT_TRUE(home.exists("Documents/thesis.tex"));

  EXPECT_EQ(answers[3], error("Preview this action before approving removal"));
  // Only one of the two 9,000-byte cache folders is listed for clearing.
  EXPECT_EQ(answers[4]["ok"]["files"].size(), 1u);
  EXPECT_EQ(answers[4]["ok"]["files"][0]["path"], "~/Library/Caches/com.example.editor/blob");
  EXPECT_EQ(answers[5]["ok"]["expectedBenefit"], "49 KB");
  EXPECT_EQ(answers[6], error("Preview this action before approving removal"));
  EXPECT_TRUE(home.exists("Downloads/Tool-2.4.dmg"));
  EXPECT_EQ(answers[7]["ok"]["missionId"], "storage-recovery");
  // An unknown mission part and an empty mission part get different refusal sentences.
  EXPECT_EQ(answers[8], error("Orvane does not know that mission yet."));
  EXPECT_EQ(answers[9], error("Orvane could not understand that care action."));
  // What remains after the run is under the offer threshold, so the calm title comes back.
  EXPECT_EQ(answers[10]["ok"]["topMission"]["title"], "Review larger files for more options.");
}

TEST_F(StorageMissionSession, RefusalsAnswerTheirSentenceAndRemoveNothing) {
  StorageHome home;
  home.file(".Trash/open.log", 5000, 2);
  home.file(".Trash/other.log", 5000, 2);
  const std::string trash = "storage-recovery:empty-trash";
  {
    // This process holds the file open, so lsof reports it. The whole run is then refused,
    // including the file that is not open.
    const int held = ::open(home.at(".Trash/open.log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const auto answers =
        session({action("preview_mission_action", trash), action("run_mission_action", trash)});
    ::close(held);
    EXPECT_EQ(answers[1],
              error("A cleanup file is open or its use could not be checked. No files were "
                    "removed. Close its owning app yourself and review again."));
    EXPECT_TRUE(home.exists(".Trash/open.log"));
    EXPECT_TRUE(home.exists(".Trash/other.log"));
  }
  {
    // The same files, now closed, are still left alone because the session was started without
    // permission to make changes.
    const auto answers = session(
        {action("preview_mission_action", trash), action("run_mission_action", trash)}, false);
    EXPECT_EQ(answers[1], error("run_mission_action changes the machine, so it was not run; add "
                                "--allow-changes to run it."));
    EXPECT_TRUE(home.exists(".Trash/open.log"));
  }
  {
    // With HOME unset, listing, routing and preview all give the same home-folder refusal.
    ScopedEnv no_home("HOME", nullptr);
    const auto answers = session({call("get_orvane_missions"),
                                  call("route_ask_orvane", {{"query", "empty the trash"}}),
                                  action("preview_mission_action", trash)});
    for (const auto& answer : answers) {
      EXPECT_EQ(answer, error("Orvane could not find your home folder."));
    }
  }
  {
    ::unlink(home.at(".Trash/open.log").c_str());
    ::unlink(home.at(".Trash/other.log").c_str());
    ::rmdir(home.at(".Trash").c_str());
    // A plain file where the Trash folder should be makes listing fail with the system's "Not a
    // directory" text, both for the mission list and for explain.
    home.file(".Trash", 10);  // a Trash that cannot be listed
    const auto answers =
        session({call("get_orvane_missions"), action("explain_mission_action", trash)});
    for (const auto& answer : answers) {
      EXPECT_EQ(answer, error("Could not read " + home.path() + "/.Trash: Not a directory"));
    }
  }
}

}  // namespace
}  // namespace orvane
