#!/bin/bash
# Peak memory of the program while an effect runs on a 24-megapixel photo: the maximum
# resident set that /usr/bin/time -v reports, once with the photo opened and shown only,
# once with Emboss Inbo applied to it from the Image menu. The difference is what the run
# adds to the program and its image; one picture (96 MB) is the unchanged copy that the
# run reads and the undo step keeps.
#   bench/effect_memory.sh [bin folder of a build (default build/bench/bin)] [rounds (3)]
# Needs Xvfb, xdotool and ImageMagick, like the screen tests. A sanitizer build can be
# measured too: its quarantine is switched off, so freed pictures leave the process.
set -euo pipefail

bin=$(realpath "${1:-build/bench/bin}")
rounds=${2:-3}
effect=effect-emboss-inbo.zdl
title='^Emboss Inbo$'

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=0
unset QT_QPA_PLATFORM
# A stored level and placement: no first-run question, the photo shown at 1:1.
mkdir -p "$XDG_CONFIG_HOME/Vintoma"
printf '[MainForm]\nLeft=0\nTop=0\nMaximized=0\n[Preferences]\nLevel=1\nUseZDL=1\nFixZoom=1\nFixZoomVal=1\n' \
  > "$XDG_CONFIG_HOME/Vintoma/QOB.ini"
convert -size 6000x4000 gradient:'#3060a0-#f0d080' -type TrueColor "BMP3:$work/photo.bmp"

Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp > "$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")

# Menu position of the effect: its category's submenu among the categories (after Info),
# then its place after Browse in that submenu; the scan lists both case-folded. A build
# that keeps the effects at the top of Comps (before the categories) lists them directly
# in the Image menu.
folder=$(dirname "$(find "$bin/Comps" -name "$effect" | head -1)")
category_position=
if [ "$folder" != "$bin/Comps" ]; then
  category_position=$(ls "$bin/Comps" | LC_ALL=C sort -f | grep -n -x "$(basename "$folder")" |
                      cut -d: -f1)
fi
position=$(ls "$folder" | grep '\.zdl$' | LC_ALL=C sort -f | grep -n -x "$effect" | cut -d: -f1)

# Waits (at most a minute) until the command prints something, or prints nothing with -n.
wait_for() {
  local want=$1
  shift
  for _ in $(seq 600); do
    local out
    out=$("$@" 2>/dev/null || true)
    if [ "$want" = some ] && [ -n "$out" ]; then echo "$out"; return 0; fi
    if [ "$want" = none ] && [ -z "$out" ]; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $*" >&2
  return 1
}

# The program's main window (the palette bar floats in a window of its own).
main_window() {
  for id in $(xdotool search --onlyvisible --classname qob); do
    case "$(xdotool getwindowname "$id")" in *Tessaline) echo "$id"; return ;; esac
  done
}

# One run of the program on the photo; with "effect" the effect is applied. Prints the
# maximum resident set in KB.
measure() {
  /usr/bin/time -v -o "$work/time" "$bin/qob" "$work/photo.bmp" 2>/dev/null &
  local timer=$!
  local window
  window=$(wait_for some main_window)
  sleep "${LOAD_SECONDS:-10}"  # the photo read and drawn
  if [ "$1" = effect ]; then
    xdotool windowfocus --sync "$window"
    xdotool key --delay 60 alt+i
    if [ -n "$category_position" ]; then
      for _ in $(seq "$category_position"); do xdotool key --delay 60 Down; done
      xdotool key --delay 60 Right
    fi
    for _ in $(seq "$position"); do xdotool key --delay 60 Down; done
    xdotool key --delay 60 Return
    local box
    box=$(wait_for some xdotool search --onlyvisible --name "$title" | head -1)
    xdotool windowfocus --sync "$box"
    xdotool key --delay 60 alt+o
    wait_for none xdotool search --onlyvisible --name "$title"
  fi
  kill "$(pgrep -P "$timer")"
  wait "$timer" || true
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time"
}

printf 'round\tphoto only (KB)\twith the effect (KB)\tadded (MB)\n'
for round in $(seq "$rounds"); do
  only=$(measure open)
  applied=$(measure effect)
  printf '%s\t%s\t%s\t%s\n' "$round" "$only" "$applied" $(((applied - only) / 1024))
done
