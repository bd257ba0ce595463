#!/usr/bin/env bash
# Opens the Standalone on a virtual X server, photographs its window and checks that the picture
# shows the editor's artwork rather than a blank or black frame; then resizes the window by half
# again, as a user dragging its corner would, and checks the larger picture the same way. Leaves
# both photographs behind.
#
# Usage: check-standalone-window.sh STANDALONE SCREENSHOT.png RESIZED.png XVFB XWININFO IMPORT IDENTIFY XDOTOOL
set -euo pipefail

app=$1 screenshot=$2 resized_screenshot=$3 xvfb=$4 xwininfo=$5 import=$6 identify=$7 xdotool=$8
title="Solvane Plate Reverb"

work=$(mktemp -d)
xvfb_pid=
app_pid=

stop() {
    local pid=$1
    [[ -n $pid ]] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    stop "$app_pid"
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/check-script.sh"

# Starts Xvfb on the first free display number from 90 up. Low numbers are left alone: a
# program that finds no DISPLAY tries :0, and other tests running in parallel must not end
# up on this short-lived server.
start_xvfb() {
    local n tries
    for n in $(seq 90 189); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        "$xvfb" ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for ((tries = 0; tries < 50; tries++)); do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            if DISPLAY=":$n" "$xwininfo" -root >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            sleep 0.2
        done
        stop "$xvfb_pid"
        xvfb_pid=
    done
    return 1
}

start_xvfb || fail "could not start Xvfb"

# A fresh home: the Standalone keeps its audio-device settings there and must find none.
HOME="$work" "$app" >"$work/standalone.log" 2>&1 &
app_pid=$!

find_window() {
    "$xwininfo" -root -tree | grep -F "\"$title\":" | awk '{ print $1; exit }'
}

has_window() {
    [[ -n $(find_window) ]]
}

retry 150 has_window || fail "no window titled \"$title\" appeared"
window=$(find_window)

# The window maps before its first paint; keep photographing until the artwork shows, at least
# as large as the editor is meant to be.
shows_artwork() {
    local file=$1 min_width=$2 min_height=$3
    kill -0 "$app_pid" 2>/dev/null || fail "the Standalone exited"
    "$import" -window "$window" "$file" 2>/dev/null || return 1
    read -r width height colours mean < <("$identify" -format '%w %h %k %[fx:mean]\n' "$file")
    # Three quarters across and down the window lies the artwork (the COLOR frame, the OUT slider)
    # once the editor fills the window; an editor left at its old size leaves it black. The spot is
    # clear of the window's frame and resize corner, which are never black.
    corner=$("$identify" -format '%[fx:mean]' "$file[$((width / 8))x$((height / 8))+$((width * 3 / 4))+$((height * 3 / 4))]")
    echo "screenshot: ${width}x${height}, $colours colours, mean level $mean, lower right of the editor $corner"
    ((width >= min_width && height >= min_height && colours >= 1000)) \
        && awk -v m="$mean" -v c="$corner" 'BEGIN { exit !(m >= 0.04 && c >= 0.05) }'
}

retry 50 shows_artwork "$screenshot" 800 400 || fail "the window stayed blank; last screenshot in $screenshot"
echo "standalone window photographed into $screenshot"

# The window's frame is its size less the editor's 800 x 400; the editor keeps its proportions.
read -r frame_width frame_height < <("$xwininfo" -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w - 800, h - 400 }')
"$xdotool" windowmove "$window" 0 0
"$xdotool" windowsize "$window" $((1200 + frame_width)) $((600 + frame_height))
retry 50 shows_artwork "$resized_screenshot" 1200 600 || fail "the resized window did not show the editor at 150 %; last screenshot in $resized_screenshot"
echo "resized standalone window photographed into $resized_screenshot"
