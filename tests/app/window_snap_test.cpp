#include "app/window_snap.h"

#include <gtest/gtest.h>

namespace {

using app::SnapToWorkArea;
using app::WindowPos;
using app::WorkArea;

struct SnapCase {
  const char* what;
  WindowPos moved_to;
  WindowPos expected;
};

// A 400 x 300 window over a work area from (0, 30) to (1280, 1024), e.g. below a top panel.
constexpr WorkArea kArea{0, 30, 1280, 1024};
constexpr int kWidth = 400;
constexpr int kHeight = 300;

TEST(WindowSnap, EdgesWithinFifteenPixelsMoveOntoTheWorkArea) {
  const SnapCase cases[] = {
      {"left edge 10 px in snaps", {10, 200}, {0, 200}},
      {"left edge 20 px in stays", {20, 200}, {20, 200}},
      {"left edge 15 px in stays (strictly inside)", {15, 200}, {15, 200}},
      {"left edge on the area stays", {0, 200}, {0, 200}},
      {"left edge outside the area stays", {-5, 200}, {-5, 200}},
      {"top edge 14 px below the panel snaps", {500, 44}, {500, 30}},
      {"top edge 15 px below stays", {500, 45}, {500, 45}},
      {"right edge 1 px short snaps", {1280 - kWidth - 1, 200}, {1280 - kWidth, 200}},
      {"right edge 16 px short stays", {1280 - kWidth - 16, 200}, {1280 - kWidth - 16, 200}},
      {"bottom edge 7 px short snaps", {500, 1024 - kHeight - 7}, {500, 1024 - kHeight}},
      {"corner snaps both ways", {3, 33}, {0, 30}},
      {"bottom-right corner snaps both ways", {1280 - kWidth - 2, 1024 - kHeight - 2}, {1280 - kWidth, 1024 - kHeight}},
  };
  for (const SnapCase& c : cases) {
    const WindowPos got = SnapToWorkArea(c.moved_to, kWidth, kHeight, kArea);
    EXPECT_EQ(got.x, c.expected.x) << c.what;
    EXPECT_EQ(got.y, c.expected.y) << c.what;
  }
}

// The right test runs on the left test's result: a window almost as wide as the work
// area ends against the right edge even after snapping left.
TEST(WindowSnap, TestsRunInOrderOnTheResultBeforeThem) {
  const WindowPos got = SnapToWorkArea({5, 200}, 1275, kHeight, kArea);
  EXPECT_EQ(got.x, 5);  // left snapped to 0, then right (0 + 1275 within 15 of 1280) to 5
}

}  // namespace
