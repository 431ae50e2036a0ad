// The About dialog's statistics line (shown with Ctrl held): its format and
// the counters it reads.
#include <gtest/gtest.h>

#include "graphics/image.h"
#include "graphics/page.h"
#include "host/dialog_about.h"

namespace host {
namespace {

TEST(AboutStatistics, LineHasThePartsFormat) {
  AboutCounts c;
  c.sprites = 12, c.pages = 34, c.extra_pages = 5, c.cache_mb = 256, c.cache_percent = 87, c.threads = 3;
  EXPECT_EQ(AboutStatistics(c), "SPR(12) PAGE(34) EXTPAGE(5) CACHE(256M/87%)\nThread(3)");
  EXPECT_EQ(AboutStatistics(AboutCounts{}), "SPR(0) PAGE(0) EXTPAGE(0) CACHE(0M/0%)\nThread(0)");
}

TEST(AboutStatistics, CountsAreTheLiveOnes) {
  gfx::SetImageCacheBudget(48u << 20);
  AboutCounts before = CurrentAboutCounts();
  gfx::Page* a = gfx::CreatePage24(8, 8);
  gfx::Page* b = gfx::CreatePage8(8, 8);
  AboutCounts now = CurrentAboutCounts();
  EXPECT_EQ(now.pages, before.pages + 2);
  EXPECT_EQ(now.cache_mb, 48);
  EXPECT_EQ(now.threads, 0);  // no script runs here
  EXPECT_EQ(ScriptPositionText(), "");
  gfx::ReleasePage(a, true);
  gfx::ReleasePage(b, true);
  EXPECT_EQ(CurrentAboutCounts().pages, before.pages);
}

}  // namespace
}  // namespace host
