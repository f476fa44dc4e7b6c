#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program read over the accessibility bus (AT-SPI), as a screen reader reads it, in a
# session bus and an X server of its own: the status line by its words and each change of them,
# and Input options as a button that expands.
set -u
program="$1"
reader="$2"
exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c '
    program="$1"
    reader="$2"
    home=$(mktemp -d)
    trap "rm -rf \"$home\"" EXIT
    sox -n "$home/tone.flac" synth 0.2 sine 440 || exit 1
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HOME="$home" \
        XDG_CONFIG_HOME="$home/.config" "$program" "$home/tone.flac" > /dev/null &
    pid=$!
    heard=$(/usr/bin/python3 "$reader")
    status=$?
    kill -TERM "$pid"
    wait "$pid"
    echo "$heard"
    [ "$status" -eq 0 ] || exit 1
    expect() {
        if ! grep -qx -- "$1" <<< "$heard"; then
            echo "not heard: $1"
            exit 1
        fi
    }
    expect "status: Added 1 file"
    expect "input options: push button, expandable True, collapsed True"
    expect "input options pressed: expanded True"
    if ! grep -q "^heard: 1 converted in " <<< "$heard"; then
        echo "the summary at the end of the batch was not heard"
        exit 1
    fi
    echo "read over the accessibility bus"
' bus "$program" "$reader"
