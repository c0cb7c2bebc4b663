/*
 * Chooses where an Ask Orvane query goes: any storage keyword sends it to the storage mission,
 * otherwise to the registry's top mission, otherwise to Today's health view.
 */
#include "mission_engine/ask_routing.h"

#include <array>
#include <string_view>

#include "util/text.h"

namespace orvane {
namespace {

constexpr std::array<std::string_view, 5> kStorageKeywords{"space", "storage", "trash", "download",
                                                           "cache"};

}  // namespace

Result<AskOrvaneRoute> route_ask_orvane(const MissionRegistry& registry, const std::string& query) {
  auto snapshot = registry.snapshot();
  // A failed snapshot fails the route even when a keyword would have matched, because the snapshot
  // is taken before any keyword is checked.
  if (!snapshot) return Failure{snapshot.error()};
  const std::string lowered = to_lower_ascii(query);
  for (std::string_view keyword : kStorageKeywords) {
    // A substring test on the lower-cased query, so "downloads" or "cached" match too; every
    // keyword leads to the same route.
    if (contains(lowered, keyword)) {
      return AskOrvaneRoute{"mission", "Storage", std::string("storage-recovery"),
                            "That question is about recoverable storage, so Ask Orvane can route "
                            "it to the Storage Mission without becoming a chatbot."};
    }
  }
  if (const auto& top = snapshot.value().top_mission) {
    return AskOrvaneRoute{"mission", top->category, top->id,
                          "Ask Orvane can start with today's highest-value mission and keep the "
                          "answer grounded in OrvaneCore output."};
  }
  return AskOrvaneRoute{"today", "Health", std::nullopt,
                        "No specific mission is ready, so Ask Orvane should answer from Today's "
                        "local health picture."};
}

}  // namespace orvane
