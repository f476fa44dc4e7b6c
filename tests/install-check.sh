#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks that the programs, the worker under
# libexec, the menu entry, the icon, the metainfo, the manual pages and the completion scripts
# are in place, and that the entry and the metainfo pass their validators.
set -eu
build="$1"
id=org.batchconverter.BatchConverter
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
status=0
for file in bin/batch-converter bin/batch-converter-cli libexec/batch-converter/batch-converter-worker \
            share/applications/$id.desktop \
            share/icons/hicolor/scalable/apps/$id.svg share/metainfo/$id.metainfo.xml \
            share/man/man1/batch-converter.1.gz share/man/man1/batch-converter-cli.1.gz \
            share/bash-completion/completions/batch-converter-cli \
            share/fish/vendor_completions.d/batch-converter-cli.fish \
            share/doc/batch-converter/COPYING share/doc/batch-converter/README.md; do
    if [ -e "$prefix/$file" ]; then echo "installed: $file"; else echo "missing: $file"; status=1; fi
done
ls "$prefix"/share/zsh/*/_batch-converter-cli > /dev/null || status=1
for program in bin/batch-converter bin/batch-converter-cli libexec/batch-converter/batch-converter-worker; do
    [ -x "$prefix/$program" ] || { echo "not executable: $program"; status=1; }
done
# The worker is no command of a person's; the Debian files are the package's alone.
for file in bin/batch-converter-worker share/doc/batch-converter/copyright \
            share/doc/batch-converter/changelog.gz; do
    [ ! -e "$prefix/$file" ] || { echo "installed, but should not be: $file"; status=1; }
done
# Each manual page names its program and holds the hand-kept sections.
for program in batch-converter batch-converter-cli; do
    page=$(MANWIDTH=100 man -l "$prefix/share/man/man1/$program.1.gz" 2>&1)
    for section in "NAME" "SYNOPSIS" "OPTIONS" "EXIT STATUS" "FILES" "EXAMPLES" "--version"; do
        grep -q -- "$section" <<< "$page" || { echo "$program.1 lacks $section"; status=1; }
    done
    grep -q "^       $program - " <<< "$page" || { echo "$program.1 has no NAME line"; status=1; }
done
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
# The installed command line converts with the worker installed under libexec, and so does a
# copy of the whole prefix elsewhere.
sox -n "$prefix/tone.wav" synth 0.2 sine 440
if "$prefix/bin/batch-converter-cli" --type flac "$prefix/tone.wav" -o "$prefix/out" > /dev/null &&
    [ -s "$prefix/out/tone.flac" ]; then
    echo "converted with the installed worker"
else
    echo "the installed command line did not convert"; status=1
fi
moved=$(mktemp -d)
trap 'rm -rf "$prefix" "$moved"' EXIT
cp -a "$prefix/bin" "$prefix/libexec" "$moved/"
if "$moved/bin/batch-converter-cli" --type flac "$prefix/tone.wav" -o "$moved/out" > /dev/null &&
    [ -s "$moved/out/tone.flac" ]; then
    echo "a moved prefix converts with its own worker"
else
    echo "the command line of a moved prefix did not convert"; status=1
fi
rm "$moved/libexec/batch-converter/batch-converter-worker"
message=$("$moved/bin/batch-converter-cli" --type flac "$prefix/tone.wav" -o "$moved/out2" 2>&1 || true)
if grep -q "the worker program $moved/libexec/batch-converter/batch-converter-worker was not found" \
    <<< "$message"; then
    echo "a missing worker is named where it should be"
else
    echo "a missing worker is not named: $message"; status=1
fi
exit $status
