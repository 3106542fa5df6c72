# shellcheck shell=bash
# Sourced by the windows' end-to-end scripts.
# window_frame WINDOW: where an X window stands with its frame, as an X
# geometry WIDTHxHEIGHT+X+Y: the window's own place and size, and around it
# the borders a window manager has put there (_NET_FRAME_EXTENTS; none on a
# bare server, or where the program frames itself).
window_frame() {
  local info x y width height extents left right top bottom
  info=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  width=$(sed -n 's/^ *Width: *//p' <<<"$info")
  height=$(sed -n 's/^ *Height: *//p' <<<"$info")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
  echo "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))"
}
