#!/usr/bin/env bash
# The installed program: installs the build into a temporary prefix, checks the tree
# (bin/ with the program, its library found through $ORIGIN, the effects, the language file
# and the help folder; share/ with the desktop entry, icon and MIME package), then starts
# that qob on an X server of its own and waits until its main window is on the screen with
# the program's title and icon. qob must still be running then; it is stopped by this script.
#   install_test.sh BUILD_DIR
set -uo pipefail
build=$1
for tool in Xvfb xwininfo xprop readelf; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
qob_pid=
cleanup() {
  [ -n "$qob_pid" ] && kill "$qob_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }

for f in bin/qob bin/librasterkit.so bin/English.lng share/applications/qob.desktop share/mime/packages/qob.xml \
         share/icons/hicolor/scalable/apps/tessaline.svg; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -d "$prefix/bin/help" ] || fail "bin/help is not installed"
# The effects keep their category folders.
built=$(cd "$build/bin/Comps" && find . -name '*.zdl' | sort)
installed=$(cd "$prefix/bin/Comps" 2>/dev/null && find . -name '*.zdl' | sort)
[ -n "$built" ] && [ "$installed" = "$built" ] ||
  fail "installed effects differ from the built ones: $(diff <(echo "$built") <(echo "$installed") | head -5)"
for f in bin/qob bin/librasterkit.so; do
  runpath=$(readelf -d "$prefix/$f" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
  [ "$runpath" = '$ORIGIN' ] || fail "$f has run path '$runpath', expected \$ORIGIN"
done
grep -qx "Exec=\"$prefix/bin/qob\" %F" "$prefix/share/applications/qob.desktop" ||
  fail "the desktop entry does not start the installed program"
grep -qx "Icon=tessaline" "$prefix/share/applications/qob.desktop" || fail "the desktop entry names no icon"

# An X server on a display it picks itself: it writes the number once it accepts clients,
# so two tests starting servers side by side never race for one, and a slow start is waited
# for (up to two minutes on a loaded machine) rather than taken for a busy display.
display=
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 120 number <"$work/display" && display=:$number
[ -n "$display" ] || cat "$work/xvfb.log"
[ -n "$display" ] || { echo "SKIP: no X server could be started"; exit 77; }

# The program reads and writes its settings under the XDG folders: give it empty ones.
# The X keyboard library hands strndup unterminated names, which AddressSanitizer's strict
# string checks report inside that library: they stay off for this run.
asan_options=${ASAN_OPTIONS:-}
asan_options=${asan_options//strict_string_checks=1/strict_string_checks=0}
# The user level is answered, so that the start goes on to the main window.
mkdir -p "$work/home" "$work/config/Vintoma" "$work/data" "$work/cache"
printf '[Preferences]\nLevel=1\n' >"$work/config/Vintoma/QOB.ini"
HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
  DISPLAY=$display QT_QPA_PLATFORM=xcb LD_LIBRARY_PATH= ASAN_OPTIONS=$asan_options \
  "$prefix/bin/qob" >"$work/qob.log" 2>&1 &
qob_pid=$!

# Wait (up to two minutes on a loaded machine) for a viewable top-level window of qob.
shown=
for _ in $(seq 600); do
  kill -0 "$qob_pid" 2>/dev/null || break
  for id in $(DISPLAY=$display xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*("qob" .*/\1/p'); do
    DISPLAY=$display xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && shown=$id
  done
  [ -n "$shown" ] && break
  sleep 0.2
done
if ! kill -0 "$qob_pid" 2>/dev/null; then
  wait "$qob_pid"
  status=$?
  qob_pid=
  cat "$work/qob.log"
  fail "the installed qob ended by itself (status $status) before showing its window"
fi
[ -n "$shown" ] || { cat "$work/qob.log"; fail "the installed qob showed no window"; }
# Every window carries the program's icon, and the main window is titled with its name.
# On a loaded machine the icon property can follow the window's mapping by a moment.
iconed=
for _ in $(seq 100); do
  DISPLAY=$display xprop -id "$shown" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (16 x 16)' && iconed=1 && break
  sleep 0.1
done
[ -n "$iconed" ] || fail "the window $shown has not the program's icon"
titled=
for _ in $(seq 100); do
  DISPLAY=$display xwininfo -root -children 2>/dev/null | grep -q '"Tessaline": ("qob"' && titled=1 && break
  sleep 0.1
done
[ -n "$titled" ] || { DISPLAY=$display xwininfo -root -children; fail "no window titled Tessaline"; }
echo "installed qob showed its window $shown on $display"
kill "$qob_pid"
wait "$qob_pid" 2>/dev/null
qob_pid=
exit 0
