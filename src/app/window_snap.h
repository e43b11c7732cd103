#pragma once
// The main window snaps to the edges of the desktop work area when it is moved close to
// them.
namespace app {

inline constexpr int kSnapDistance = 15;

// Edges of the work area; right and bottom lie just past the last pixel (left + width).
struct WorkArea {
  int left, top, right, bottom;
};

struct WindowPos {
  int x, y;
  bool operator==(const WindowPos&) const = default;
};

// The position a window of this size takes when moved to `pos`: an edge strictly within
// `distance` pixels inside the work area's edge moves onto it. Left, top, right and
// bottom are tested in this order, each on the result of the one before.
WindowPos SnapToWorkArea(WindowPos pos, int width, int height, const WorkArea& area, int distance = kSnapDistance);

}  // namespace app
