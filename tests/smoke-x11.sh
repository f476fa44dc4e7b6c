#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program under Xvfb, waits for its main window to appear on the X server,
# checks that it carries the program's icon, then ends it with SIGTERM and expects a clean exit.
set -u
program="$1"
exec xvfb-run -a -s "-screen 0 1024x900x24" bash -c '
    program="$1"
    home=$(mktemp -d)
    QT_QPA_PLATFORM=xcb HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" &
    pid=$!
    for _ in $(seq 100); do
        if xwininfo -root -tree | grep -q "\"Batch Converter\".*batch-converter"; then
            found=1
            break
        fi
        sleep 0.1
    done
    if [ -z "${found:-}" ]; then
        echo "main window did not appear"
        kill -KILL "$pid"
        exit 1
    fi
    echo "main window appeared"
    window=$(xwininfo -root -tree | grep "\"Batch Converter\".*batch-converter" | awk "{print \$1}" | head -1)
    if ! xprop -id "$window" _NET_WM_ICON | grep -q "_NET_WM_ICON(CARDINAL)"; then
        echo "the window shows no icon (_NET_WM_ICON is not set)"
        kill -KILL "$pid"
        exit 1
    fi
    echo "the window shows its icon"
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    rm -rf "$home"
    echo "exit status $status"
    exit "$status"
' smoke "$program"
