// The provider-neutral mission layer: scoring, ranking, provider lookup, snapshots, routing and
// the JSON of its records.

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "mission_engine/ask_routing.h"
#include "mission_engine/mission_json.h"
#include "mission_engine/mission_planner.h"
#include "mission_engine/mission_registry.h"

namespace orvane {
namespace {

// Builds a mission whose id and category come from its title, so the tests below can tell missions
// apart by id ("m-apple") or category ("Cat-other") without setting them by hand.
OrvaneMission mission(std::string title, std::string confidence, uint32_t priority, uint64_t bytes,
                      std::string interruption) {
  OrvaneMission m;
  m.id = "m-" + title;
  m.category = "Cat-" + title;
  // The title is moved only after the two lines above have read it; moving it first would leave
  // the id and category as bare "m-" and "Cat-".
  m.title = std::move(title);
  m.confidence = std::move(confidence);
  m.priority = priority;
  m.estimated_benefit_bytes = bytes;
  m.expected_interruption = std::move(interruption);
  return m;
}

// A provider with a fixed answer that counts how often it was loaded.
class FakeProvider : public MissionProvider {
 public:
  // loads is optional; when it is given, a test can see whether the registry ever called load on
  // this provider.
  FakeProvider(std::string id, Result<std::optional<OrvaneMission>> loaded, int* loads = nullptr)
      : id_(std::move(id)), loaded_(std::move(loaded)), loads_(loads) {}
  std::string mission_id() const override { return id_; }
  // Each call returns a copy of the same stored result, so one provider can stand for a ready
  // mission, no mission, or a failed load.
  Result<std::optional<OrvaneMission>> load() const override {
    if (loads_) ++*loads_;
    return loaded_;
  }
  // Echoes both this provider's id and the full id it received, so a test can check which provider
  // answered and that the action id arrived whole, colon suffix included.
  Result<MissionPreview> preview(const std::string& id) const override {
    MissionPreview preview;
    preview.action_id = id_ + " saw " + id;
    return preview;
  }
  // Explanation and execution always fail here; the tests below reach providers only through load
  // and preview.
  Result<MissionExplanation> explain(const std::string&) const override {
    return Failure{"no explanation"};
  }
  Result<MissionResult> execute(const std::string&) const override { return Failure{"no run"}; }

 private:
  std::string id_;
  Result<std::optional<OrvaneMission>> loaded_;
  // Not owned; the counter it points to must outlive every call to load.
  int* loads_;
};

MissionRegistry registry_of(std::vector<std::unique_ptr<MissionProvider>> providers) {
  return MissionRegistry(std::move(providers));
}

// The fold expression pushes providers in argument order, and that is the order the registry sees,
// which settles ranking ties and decides which providers load before a failure.
template <class... Providers>
MissionRegistry registry(Providers... providers) {
  std::vector<std::unique_ptr<MissionProvider>> list;
  (list.push_back(std::make_unique<FakeProvider>(std::move(providers))), ...);
  return registry_of(std::move(list));
}

// The expected scores imply one benefit point per 104,857,600 bytes, floored and capped at 100,
// plus 30 for "High" with no interruption, 18 for "Medium", and a 12-point cost for the review
// interruption. The first case traces as 80 + 10 (1,073,741,824 bytes is 10.24 units) + 30 - 12 =
// 108.
TEST(MissionScore, WeightsBenefitPenaltyAndSaturation) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  const std::string review = "Review each action before continuing";
  struct Case {
    OrvaneMission m;
    uint32_t score;
  };
  // The kMax cases show the sum saturates at the uint32 maximum before the 12-point cost is taken,
  // giving kMax - 12 rather than a wrapped small value; kMax - 5 plus 130 with no cost stays at
  // kMax.
  for (const Case& c : {
           Case{mission("a", "High", 80, 1'073'741'824, review), 108},
           Case{mission("a", "Medium", 0, 0, "None"), 18},
           Case{mission("a", "Low", 0, 0, "Low"), 0},
           Case{mission("a", "low", 0, 0, "None"), 10},           // any other text weighs 10
           Case{mission("a", "Low", 0, 104'857'599, review), 0},  // floored, not wrapped
           Case{mission("a", "Low", 0, 104'857'600, review), 0},
           Case{mission("a", "High", 0, 10'485'760'000, "None"), 130},  // 100 points, the cap
           Case{mission("a", "High", 0, std::numeric_limits<uint64_t>::max(), "None"), 130},
           Case{mission("a", "High", kMax, 0, review), kMax - 12},
           Case{mission("a", "High", kMax - 5, 10'485'760'000, "None"), kMax},
       }) {
    // Every case shares the title "a", so the streamed fields are what identify a failing case.
    EXPECT_EQ(mission_score(c.m), c.score)
        << c.m.confidence << " " << c.m.priority << " " << c.m.estimated_benefit_bytes;
  }
}

// "best" scores 50 + 30 = 80 and the other four all score 40, the Medium "Zip" as 22 + 18. Ties
// sort by raw title bytes, so "Zip" (0x5A) precedes "apple" (0x61) and the two-byte UTF-8 title
// comes last; the two "Zip" missions keep their input order.
TEST(MissionPlanner, RanksByScoreThenTitleBytesThenProviderOrder) {
  std::vector<OrvaneMission> missions{
      mission("apple", "High", 10, 0, "None"),
      mission("Zip", "High", 10, 0, "None"),
      mission("best", "High", 50, 0, "None"),
      mission("Zip", "Medium", 22, 0, "None"),              // 40, the same score as the first "Zip"
      mission("\xc3\xa9t\xc3\xa9", "High", 10, 0, "None"),  // UTF-8 bytes above every ASCII
  };
  // A distinct id for the second "Zip", since mission() would give both the same id and the order
  // check could not tell them apart.
  missions[3].id = "second-zip";
  // rank sorts the vector in place.
  MissionPlanner::rank(missions);
  std::vector<std::string> order;
  for (const auto& m : missions) order.push_back(m.id);
  EXPECT_EQ(order, (std::vector<std::string>{"m-best", "m-Zip", "second-zip", "m-apple",
                                             "m-\xc3\xa9t\xc3\xa9"}));
}

// Lookup matches the text before the first colon exactly and case-sensitively; an id with no colon
// is matched whole, and an empty prefix is rejected as not understood, a different message from an
// unknown prefix.
TEST(MissionRegistry, FindsTheProviderByTheTextBeforeTheFirstColon) {
  const MissionRegistry r =
      registry(FakeProvider("storage-recovery", std::optional<OrvaneMission>()),
               FakeProvider("other", std::optional<OrvaneMission>()));
  struct Case {
    std::string id;
    std::string answer;  // the provider's preview text, or the failure
  };
  for (const Case& c : {
           Case{"storage-recovery:empty-trash",
                "storage-recovery saw storage-recovery:empty-trash"},
           Case{"storage-recovery", "storage-recovery saw storage-recovery"},
           Case{"other:a:b", "other saw other:a:b"},
           Case{"", "Orvane could not understand that care action."},
           Case{":empty-trash", "Orvane could not understand that care action."},
           Case{"Storage-Recovery:empty-trash", "Orvane does not know that mission yet."},
           Case{"storage-recovery-x:empty-trash", "Orvane does not know that mission yet."},
       }) {
    auto found = r.find_provider(c.id);
    // On success the preview text shows which provider was chosen and that it received the full
    // id; on failure the registry's error message is compared instead.
    EXPECT_EQ(found ? found.value()->preview(c.id).value().action_id : found.error(), c.answer);
  }
}

// A snapshot loads each provider in order, ranks what it got, and puts the best in topMission and
// the rest in otherOpportunities; a provider with no mission adds nothing.
TEST(MissionRegistry, SnapshotRanksEveryMissionOrFailsAsAWhole) {
  auto empty = registry(FakeProvider("a", std::optional<OrvaneMission>())).snapshot();
  ASSERT_TRUE(empty);
  EXPECT_EQ(to_json(empty.value()), R"({"topMission":null,"otherOpportunities":[]})");
  // A registry built with no providers gives the same empty snapshot as one whose providers have
  // nothing to offer.
  EXPECT_EQ(to_json(MissionRegistry().snapshot().value()),
            R"({"topMission":null,"otherOpportunities":[]})");

  auto one = registry(FakeProvider("a", std::optional(mission("x", "High", 1, 0, "None"))),
                      FakeProvider("b", std::optional<OrvaneMission>()))
                 .snapshot();
  ASSERT_TRUE(one);
  EXPECT_EQ(one.value().top_mission->id, "m-x");
  // Even with nothing left over, the JSON writes otherOpportunities as an empty array, not null or
  // absent.
  EXPECT_TRUE(nlohmann::json::parse(to_json(one.value()))["otherOpportunities"].is_array());
  EXPECT_TRUE(one.value().other_opportunities.empty());

  // Ranking, not provider order, picks the top: "b" is loaded second, but its High mission (1 +
  // 30) beats the Low one.
  auto two = registry(FakeProvider("a", std::optional(mission("low", "Low", 1, 0, "None"))),
                      FakeProvider("b", std::optional(mission("high", "High", 1, 0, "None"))))
                 .snapshot();
  ASSERT_TRUE(two);
  EXPECT_EQ(two.value().top_mission->id, "m-high");
  ASSERT_EQ(two.value().other_opportunities.size(), 1u);
  EXPECT_EQ(two.value().other_opportunities[0].id, "m-low");

  // Stays zero only if the registry stops at the first failed load and never calls provider "c".
  int later_loads = 0;
  auto failed = registry(FakeProvider("a", std::optional(mission("x", "High", 1, 0, "None"))),
                         FakeProvider("b", Failure{"Could not read /home/x/.Trash: denied"}),
                         FakeProvider("c", std::optional<OrvaneMission>(), &later_loads))
                    .snapshot();
  ASSERT_FALSE(failed);
  // The provider's failure text is passed through unchanged, and the mission already loaded from
  // "a" is not returned.
  EXPECT_EQ(failed.error(), "Could not read /home/x/.Trash: denied");
  EXPECT_EQ(later_loads, 0);
}

// A query containing a storage keyword, in any letter case, routes to the storage mission; any
// other query uses the snapshot's top mission, and with no mission at all the route is "today".
TEST(AskRouting, StorageKeywordsThenTopMissionThenToday) {
  const std::string storage_reason =
      "That question is about recoverable storage, so Ask Orvane can route it to the Storage "
      "Mission without becoming a chatbot.";
  const std::string top_reason =
      "Ask Orvane can start with today's highest-value mission and keep the answer grounded in "
      "OrvaneCore output.";
  OrvaneMission top = mission("calm", "High", 10, 0, "None");
  top.id = "storage-recovery";
  top.category = "Storage";
  struct Case {
    std::string query;
    std::string json;
  };
  const std::string storage_json =
      R"({"route":"mission","category":"Storage","missionId":"storage-recovery","reason":")" +
      storage_reason + "\"}";
  const std::string top_json =
      R"({"route":"mission","category":"Storage","missionId":"storage-recovery","reason":")" +
      top_reason + "\"}";
  // A registry whose top mission is another one, so the fixed storage identifier shows.
  OrvaneMission other = mission("other", "High", 90, 0, "None");
  // "downloading" routes to storage while "slow" and "Mac" alone do not; a non-ASCII byte before
  // "storage" doesn't stop the match, and "SPAC E" shows that a keyword split by a space is not
  // found.
  for (const Case& c : {
           Case{"Why is DISK SPACE low?", storage_json},
           Case{"please clear caches", storage_json},
           Case{"Empty the TRASH", storage_json},
           Case{"why is downloading slow", storage_json},
           Case{"\xc3\x9f storage", storage_json},
           Case{"Why is my Mac slow?", top_json},
           Case{"", top_json},
           Case{"SPAC E", top_json},
       }) {
    // Each case builds a fresh registry, so no provider state carries over between queries.
    auto route =
        route_ask_orvane(registry(FakeProvider("storage-recovery", std::optional(top))), c.query);
    ASSERT_TRUE(route) << c.query;
    EXPECT_EQ(to_json(route.value()), c.json) << c.query;
  }

  // "other" outranks the storage mission (90 + 30 against 10 + 30), yet a storage query still gets
  // the storage-recovery id.
  auto storage_not_top =
      route_ask_orvane(registry(FakeProvider("storage-recovery", std::optional(top)),
                                FakeProvider("other", std::optional(other))),
                       "free up space");
  EXPECT_EQ(storage_not_top.value().mission_id, "storage-recovery");
  // Without a keyword, the route copies the top mission's own id and category, here "m-other" and
  // "Cat-other".
  auto other_top = route_ask_orvane(registry(FakeProvider("storage-recovery", std::optional(top)),
                                             FakeProvider("other", std::optional(other))),
                                    "slow");
  EXPECT_EQ(other_top.value().mission_id, "m-other");
  EXPECT_EQ(other_top.value().category, "Cat-other");

  // With no mission ready, missionId is written as JSON null and the category is "Health".
  auto today = route_ask_orvane(registry(FakeProvider("a", std::optional<OrvaneMission>())), "hm");
  ASSERT_TRUE(today);
  EXPECT_EQ(
      to_json(today.value()),
      R"({"route":"today","category":"Health","missionId":null,"reason":"No specific )"
      R"(mission is ready, so Ask Orvane should answer from Today's local health picture."})");

  // "trash" is a storage keyword, yet the load failure still comes back as the route's error
  // instead of a storage route.
  auto failed = route_ask_orvane(
      registry(FakeProvider("a", Failure{"Orvane could not find your home folder."})), "trash");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Orvane could not find your home folder.");
}

// Returns the top-level keys in the order the JSON text lists them.
std::vector<std::string> keys_of(const std::string& json) {
  std::vector<std::string> keys;
  // ordered_json keeps insertion order; plain nlohmann::json would sort the keys alphabetically
  // and hide ordering mistakes.
  const auto parsed = nlohmann::ordered_json::parse(json);
  for (const auto& [key, value] : parsed.items()) keys.push_back(key);
  return keys;
}

// Each record type must write every key in a fixed order, even when its fields are empty or
// default.
TEST(MissionJson, EveryRecordWritesEveryKeyInOrder) {
  OrvaneMission m = mission("t", "High", 80, 5, "None");
  // One action is added so the nested actions array has an element whose keys can be checked.
  m.actions.push_back(MissionAction{"storage-recovery:empty-trash", "Empty Trash", "d", "High",
                                    "cr", "why", "5 B", 5, "None", "risk", 2, "Ready"});
  EXPECT_EQ(keys_of(to_json(m)),
            (std::vector<std::string>{
                "id", "category", "missionTitle", "title", "summary", "explanation", "confidence",
                "confidenceReason", "status", "priority", "estimatedBenefit",
                "estimatedBenefitBytes", "expectedBenefit", "expectedInterruption",
                "estimatedDuration", "diagnosis", "recoveryPlan", "actions"}));
  // The action element is dumped back to text so that keys_of can parse it again.
  EXPECT_EQ(
      keys_of(nlohmann::ordered_json::parse(to_json(m))["actions"][0].dump()),
      (std::vector<std::string>{"id", "title", "description", "confidence", "confidenceReason",
                                "whyRecommended", "estimatedBenefit", "estimatedBenefitBytes",
                                "interruption", "risk", "previewItemCount", "status"}));

  MissionPreview preview;
  preview.files.push_back(MissionPreviewFile{"a", "Trash item", "1 B", "~/.Trash/a", "r", "High",
                                             "Recover 1 B", "None"});
  // omittedCount is separate from files, so a preview can report 200 omitted items while listing
  // only one.
  preview.omitted_count = 200;
  preview.groups.push_back(
      MissionPreviewGroup{"Trash", "~/.Trash", "Trash \u2014 1 file \u00b7 1 B", 1, "1 B", 1, {0}});
  const std::string preview_json = to_json(preview);
  EXPECT_EQ(
      keys_of(preview_json),
      (std::vector<std::string>{"actionId", "title", "whatIFound", "whySelected", "confidence",
                                "risk", "interruption", "estimatedRecovery",
                                "estimatedRecoveryBytes", "files", "omittedCount", "groups"}));
  EXPECT_NE(preview_json.find(
                R"("files":[{"name":"a","itemKind":"Trash item","size":"1 B","path":"~/.Trash/a",)"
                R"("reason":"r","confidence":"High","expectedBenefit":"Recover 1 B",)"
                R"("interruption":"None"}],"omittedCount":200,)"
                R"("groups":[{"name":"Trash","path":"~/.Trash","summary":"Trash )"
                "\u2014 1 file \u00b7 1 B"
                R"(","itemCount":1,"size":"1 B","sizeBytes":1,"fileIndexes":[0]}]})"),
            std::string::npos)
      << preview_json;

  // A default-constructed explanation still writes all eight keys.
  EXPECT_EQ(
      keys_of(to_json(MissionExplanation{})),
      (std::vector<std::string>{"actionId", "title", "reason", "confidence", "confidenceReason",
                                "expectedBenefit", "risk", "interruption"}));

  MissionResult result;
  // The largest uint64 value must come out as its exact integer digits, not as a rounded
  // floating-point number.
  result.recovered_bytes = std::numeric_limits<uint64_t>::max();
  result.errors = {"a: Item changed since preview. Review again."};
  const std::string result_json = to_json(result);
  EXPECT_EQ(keys_of(result_json),
            (std::vector<std::string>{"actionId",         "title",
                                      "success",          "completed",
                                      "skipped",          "failed",
                                      "storageBefore",    "storageBeforeBytes",
                                      "storageAfter",     "storageAfterBytes",
                                      "recovered",        "recoveredBytes",
                                      "recoveredSpace",   "recoveredSpaceBytes",
                                      "currentFreeSpace", "currentFreeSpaceBytes",
                                      "storageHealth",    "duration",
                                      "durationSeconds",  "actionsCompleted",
                                      "skippedItems",     "verified",
                                      "verification",     "errors"}));
  EXPECT_NE(result_json.find(R"("recoveredBytes":18446744073709551615,)"), std::string::npos);
  // errors is the last key and is written as an array of strings.
  EXPECT_NE(result_json.find(R"("errors":["a: Item changed since preview. Review again."]})"),
            std::string::npos);
}

}  // namespace
}  // namespace orvane
