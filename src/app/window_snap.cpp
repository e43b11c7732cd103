/*
 * Moves a window position onto nearby edges of the work area; the comparisons are strict, so at
 * the distance 15 a gap of 1 to 14 pixels closes.
 */
#include "app/window_snap.h"

namespace app {

WindowPos SnapToWorkArea(WindowPos pos, int width, int height, const WorkArea& area, int distance) {
  if (area.left < pos.x && pos.x < area.left + distance) pos.x = area.left;
  if (area.top < pos.y && pos.y < area.top + distance) pos.y = area.top;
  if (area.right - distance < pos.x + width && pos.x + width < area.right) pos.x = area.right - width;
  if (area.bottom - distance < pos.y + height && pos.y + height < area.bottom) pos.y = area.bottom - height;
  return pos;
}

}  // namespace app
