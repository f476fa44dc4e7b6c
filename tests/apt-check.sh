#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the package with apt as a person would, converts a file with the installed command
# line, opens its manual page and its bash completion, removes the package with apt again and
# checks that nothing of it is left: no file it held, nothing named after it under /usr, /etc
# and /var/lib, no state in dpkg. Changes the machine: it needs root, and refuses where the
# package is installed already.
set -u
deb=$(realpath "$1")
status=0
fail() { echo "apt-check: $*"; status=1; }
export LC_ALL=C.UTF-8 LANGUAGE= DEBIAN_FRONTEND=noninteractive
[ "$(id -u)" -eq 0 ] || { echo "apt-check: installs with apt-get, so it runs as root"; exit 1; }
if dpkg-query -W -f='${Status}' batch-converter 2>/dev/null | grep -q "ok installed"; then
    echo "apt-check: batch-converter is installed already; it is left alone"; exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Another apt may be running: wait for its lock rather than fail.
apt=(apt-get -y -o DPkg::Lock::Timeout=600)
held=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed -e 's|^\.||' -e 's|/$||' | grep -v '^$')
named() {
    find /usr /etc /var/lib -xdev \( -iname '*batch-converter*' -o -iname '*batchconverter*' \) \
        2>/dev/null | sort
}
named > "$work/before"

"${apt[@]}" install "$deb" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install failed"; }
while read -r path; do
    [ -e "$path" ] || fail "not installed: $path"
done <<< "$held"
mkdir "$work/home" "$work/music"
sox -n -r 44100 -c 2 "$work/music/tone.flac" synth 1 sine 440
if HOME="$work/home" batch-converter-cli --type mp3 "$work/music" -o "$work/out" > "$work/cli.log" 2>&1 &&
    [ "$(soxi -t "$work/out/tone.mp3" 2>/dev/null)" = mp3 ]; then
    echo "the installed command line converts"
else
    cat "$work/cli.log"; fail "the installed command line did not convert"
fi
[ "$(man -w batch-converter-cli 2>/dev/null)" = /usr/share/man/man1/batch-converter-cli.1.gz ] ||
    fail "man does not find batch-converter-cli(1)"
bash -c 'source /usr/share/bash-completion/bash_completion
         __load_completion batch-converter-cli && complete -p batch-converter-cli' \
    > /dev/null 2>&1 || fail "bash-completion does not load the completion"

"${apt[@]}" remove batch-converter > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove failed"; }
state=$(dpkg-query -W -f='${Status}' batch-converter 2>/dev/null)
[ -z "$state" ] || [ "$state" = "unknown ok not-installed" ] || fail "dpkg still has it: $state"
while read -r path; do
    # The folders it shares with other packages stay.
    [ -d "$path" ] && dpkg -S "$path" > /dev/null 2>&1 && continue
    [ ! -e "$path" ] || fail "left behind: $path"
done <<< "$held"
named > "$work/after"
left=$(comm -13 "$work/before" "$work/after")
[ -z "$left" ] || fail "left behind: $left"
[ -z "$(ls -A "$work/home")" ] || fail "the command line wrote into its home: $(ls -A "$work/home")"
[ $status -eq 0 ] && echo "installed, converted and removed: nothing is left"
exit $status
