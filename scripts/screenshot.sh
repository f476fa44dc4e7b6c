#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/screenshot.png: the real window in the middle of a batch, under Xvfb.
# Needs the built program (make build) and: xvfb xdotool imagemagick sox.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
for tool in xvfb-run xdotool import sox; do
    command -v "$tool" > /dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done
program="$top/build/batch-converter"
# A short, readable path for the picture.
work=/tmp/batch-converter-demo
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Music/Live 2024" "$work/Music/Studio" "$work/out" "$work/home/.config/batch-converter"
for i in 01 02 03 04 05 06; do
    sox -n -r 44100 -c 2 "$work/Music/Live 2024/$i-track.flac" synth 120 sine $((200 + 10#$i * 40))
    sox -n -r 44100 -c 2 "$work/Music/Studio/$i-take.flac" synth 120 pluck $((300 + 10#$i * 30))
done
cat > "$work/home/.config/batch-converter/batch-converter.conf" <<CONF
[General]
path=$work/out
jobs=2
verbose=1
outputType=.mp3
quality.mp3=192
inputOptionsShown=0
placement=keep-structure
replayGain=true
CONF
mkdir -p "$top/docs"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" xvfb-run -a -s "-screen 0 1000x860x24" \
    bash -c '
    set -e
    "$1" "$2/Music" > /dev/null 2>&1 &
    app=$!
    for _ in $(seq 50); do
        window=$(xdotool search --name "Batch Converter" 2>/dev/null | head -1) && [ -n "$window" ] && break
        sleep 0.2
    done
    xdotool windowsize "$window" 960 820
    sleep 1
    # Run, from the keyboard, as the menu offers it.
    xdotool windowfocus --sync "$window" key ctrl+r
    sleep 1.5
    import -window root -crop 960x820+0+0 "$3"
    kill "$app"
    wait "$app" 2>/dev/null || true
' shot "$program" "$work" "$top/docs/screenshot.png"
echo "made $top/docs/screenshot.png"
