// The status item's score from two sources: whichever was measured last shows, whatever the order
// in which they arrive.

#include "shell/tray_score.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_desktop.h"

namespace orvane {
namespace {

using testing::RecordingDesktop;

TEST(TrayScore, TheScoreMeasuredLastShowsWhateverArrivesLate) {
  struct Offer {
    int64_t measured_at;
    uint8_t score;
    bool shown;
  };
  struct Case {
    const char* what;
    std::vector<Offer> offers;
  };
  for (const Case& c : {
           Case{"the first score always shows", {{100, 70, true}}},
           Case{"a newer one replaces it", {{100, 70, true}, {400, 40, true}}},
           Case{"an older one that arrives late is dropped", {{400, 40, true}, {100, 70, false}}},
           Case{"the same measurement again shows (the page's copy of it)",
                {{400, 40, true}, {400, 40, true}}},
           Case{"after a dropped one the next newer still shows",
                {{400, 40, true}, {100, 70, false}, {700, 55, true}}},
       }) {
    SCOPED_TRACE(c.what);
    // A fresh desktop and tray for each case, so no measurement from an earlier case changes what
    // is dropped.
    RecordingDesktop desktop;
    TrayScore tray;
    std::vector<std::string> expected;
    for (const Offer& offer : c.offers) {
      // offer returns whether the score was shown; an offer measured at the same time as the
      // newest one still shows, and only a strictly older one is dropped.
      auto shown = tray.offer(desktop, offer.measured_at, offer.score, "attention", std::nullopt);
      ASSERT_TRUE(shown) << shown.error();
      EXPECT_EQ(shown.value(), offer.shown) << offer.measured_at;
      if (offer.shown) {
        // Each shown offer logs three entries in this order: the health word, the title with the
        // score, then the tooltip sentence.
        expected.insert(expected.end(),
                        {"health attention", "title " + std::to_string(offer.score),
                         "tooltip Orvane needs attention: " + std::to_string(offer.score) +
                             ". Open for current measurements."});
      }
    }
    // A dropped offer must leave the desktop untouched, so the log holds only the entries of shown
    // offers.
    EXPECT_EQ(desktop.log, expected);
  }
}

TEST(TrayScore, ThePagesScoreGoesByTheNewestReportItWasHanded) {
  TrayScore tray;
  // Nothing handed yet: a score the page sends counts as measured when it arrives.
  EXPECT_EQ(tray.page_measured_at(900), 900);
  tray.page_report_served(500);
  // Handed after 500, this older report must not lower the newest one, so the page's score still
  // counts as measured at 500 and not at 900.
  tray.page_report_served(300);  // an older refresh that answered late
  EXPECT_EQ(tray.page_measured_at(900), 500);
}

TEST(TrayScore, AFailingItemIsSaidInASentence) {
  RecordingDesktop desktop;
  // Making the title step fail shows that offer passes the item's failure back as a full sentence.
  desktop.failing = "title";
  TrayScore tray;
  auto shown = tray.offer(desktop, 400, 40, "critical", std::nullopt);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), "Could not update menu bar score: the item is gone");
}

}  // namespace
}  // namespace orvane
