#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks that the programs, the menu entry, the
# icon and the metainfo are in place, and that the entry and the metainfo pass their validators.
set -eu
build="$1"
id=org.batchconverter.BatchConverter
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
status=0
for file in bin/batch-converter bin/batch-converter-cli bin/batch-converter-worker \
            share/applications/$id.desktop \
            share/icons/hicolor/scalable/apps/$id.svg share/metainfo/$id.metainfo.xml; do
    if [ -e "$prefix/$file" ]; then echo "installed: $file"; else echo "missing: $file"; status=1; fi
done
[ -x "$prefix/bin/batch-converter" ] || { echo "not executable: bin/batch-converter"; status=1; }
desktop-file-validate "$prefix/share/applications/$id.desktop" || status=1
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || status=1
# The entry names the program and the icon that were installed.
grep -qx "Exec=batch-converter %F" "$prefix/share/applications/$id.desktop" || status=1
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || status=1
# It opens audio files, but folders stay the file manager's.
mime=$(grep "^MimeType=" "$prefix/share/applications/$id.desktop")
case "$mime" in
*inode/directory*) echo "the menu entry claims folders: $mime"; status=1 ;;
*audio/flac*) ;;
*) echo "the menu entry claims no audio: $mime"; status=1 ;;
esac
grep -q "<project_license>GPL-3.0-or-later</project_license>" \
    "$prefix/share/metainfo/$id.metainfo.xml" || { echo "the metainfo names no licence"; status=1; }
# The installed command line converts with the worker installed beside it.
sox -n "$prefix/tone.wav" synth 0.2 sine 440
if "$prefix/bin/batch-converter-cli" --type flac "$prefix/tone.wav" -o "$prefix/out" > /dev/null &&
    [ -s "$prefix/out/tone.flac" ]; then
    echo "converted with the installed worker"
else
    echo "the installed command line did not convert"; status=1
fi
exit $status
