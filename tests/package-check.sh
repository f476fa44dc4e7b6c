#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a .deb made by cpack: its fields, that everything it holds lies under /usr, that the
# programs unpacked from it convert a file and start their window, and that apt can resolve what
# it depends on.
set -u
deb="$1"
id=org.batchconverter.BatchConverter
status=0
fail() { echo "package: $*"; status=1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = batch-converter ] || fail "named '$(field Package)'"
for name in Maintainer Homepage Description; do
    [ -n "$(field "$name")" ] || fail "the field $name is empty"
done
depends=$(field Depends)
echo "Depends: $depends"
# Every program it runs and every library it links, as Debian names them.
for package in sox libsox-fmt-all opus-tools lame ffmpeg qt6-qpa-plugins libqt6core6 libqt6widgets6 \
               libqt6dbus6 'libtag[0-9a-z]*' 'libflac[0-9]*' 'libsox[0-9]' 'libcue[0-9]*'; do
    echo "$depends" | grep -Eq "(^|, )$package( |,|$)" || fail "does not depend on $package"
done

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
outside=$(echo "$contents" | grep -v -e '^\./$' -e '^\./usr/' || true)
[ -z "$outside" ] && echo "every file lies under /usr" || fail "files outside /usr: $outside"
for file in bin/batch-converter bin/batch-converter-cli bin/batch-converter-worker \
            share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg \
            share/metainfo/$id.metainfo.xml share/doc/batch-converter/COPYING; do
    echo "$contents" | grep -qx "\./usr/$file" || fail "missing /usr/$file"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
sox -n -r 44100 -c 2 "$root/tone.flac" synth 1 sine 440
if "$root/usr/bin/batch-converter-cli" --type ogg "$root/tone.flac" -o "$root/out" \
    > "$root/cli.log" 2>&1 && [ "$(soxi -t "$root/out/tone.ogg" 2>/dev/null)" = vorbis ]; then
    echo "the unpacked command line converts"
else
    cat "$root/cli.log"; fail "the unpacked command line did not convert"
fi
if "$(dirname "$0")/smoke-x11.sh" "$root/usr/bin/batch-converter" > "$root/window.log" 2>&1; then
    echo "the unpacked window starts"
else
    cat "$root/window.log"; fail "the unpacked window did not start"
fi

# What apt would install with it, without installing anything.
if command -v apt-get > /dev/null; then
    apt-get install --simulate --no-install-recommends "$(realpath "$deb")" > "$root/apt.log" 2>&1 ||
        { cat "$root/apt.log"; fail "apt cannot install it"; }
fi
[ $status -eq 0 ] && echo "the package is whole"
exit $status
