#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a .deb made by cpack from outside, as a distribution would: lintian finds no error and
# no warning; its fields, and that everything it holds lies under /usr; the worker under
# libexec, the manual pages and the completion scripts; the programs hardened; the programs
# unpacked from it convert a file, start their window and say what a missing recommended
# package would add; apt can resolve what it depends on.
set -u
# The programs' messages in English, as they are compared.
export LC_ALL=C.UTF-8 LANGUAGE=
deb="$1"
id=org.batchconverter.BatchConverter
status=0
fail() { echo "package: $*"; status=1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# Every error and warning fails, and so do these at any level (some are only information in
# older lintian versions).
named="no-copyright-file no-changelog no-manual-page extended-description-line-too-long
       hardening-no-bindnow hardening-no-fortify-functions hardening-no-pie hardening-no-relro"
if command -v lintian > /dev/null; then
    # Overridden tags are shown (O:), each with its reason in packaging/lintian-overrides.
    lintian --pedantic --display-info --show-overrides "$deb" 2>&1 |
        grep -v "root privileges" > "$root/lintian.log"
    cat "$root/lintian.log"
    grep -q '^[EW]: ' "$root/lintian.log" && fail "lintian reports errors or warnings"
    for tag in $named; do
        grep -v '^O: ' "$root/lintian.log" | grep -q ": $tag\( \|$\)" && fail "lintian reports $tag"
    done
    [ $status -eq 0 ] && echo "lintian: no error, no warning"
else
    fail "lintian is not installed"
fi

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = batch-converter ] || fail "named '$(field Package)'"
for name in Maintainer Homepage Description; do
    [ -n "$(field "$name")" ] || fail "the field $name is empty"
done
depends=$(field Depends)
recommends=$(field Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
has() { echo "$1" | grep -Eq "(^|, )$2( |,|$)"; }
# Every program it needs and every library it links, as Debian names them.
for package in sox libsox-fmt-all qt6-qpa-plugins libqt6core6 libqt6widgets6 libqt6dbus6 \
               'libtag[0-9a-z]*' 'libflac[0-9]*' 'libsox[0-9]' 'libcue[0-9]*'; do
    has "$depends" "$package" || fail "does not depend on $package"
done
# The encoders and the decoder of the chains: the program works without them and says so.
for package in opus-tools lame ffmpeg; do
    has "$recommends" "$package" || fail "does not recommend $package"
    has "$depends" "$package" && fail "depends on $package, which it only recommends"
done
version=$(field Version)
changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/batch-converter/changelog.gz |
            gunzip | dpkg-parsechangelog -l - -S Version)
[ "$changelog" = "$version" ] || fail "the changelog's last entry is $changelog, the package $version"

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
outside=$(echo "$contents" | grep -v -e '^\./$' -e '^\./usr/' || true)
[ -z "$outside" ] && echo "every file lies under /usr" || fail "files outside /usr: $outside"
for file in bin/batch-converter bin/batch-converter-cli libexec/batch-converter/batch-converter-worker \
            share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg \
            share/metainfo/$id.metainfo.xml share/doc/batch-converter/copyright \
            share/doc/batch-converter/changelog.gz share/man/man1/batch-converter.1.gz \
            share/man/man1/batch-converter-cli.1.gz share/bash-completion/completions/batch-converter-cli \
            share/zsh/vendor-completions/_batch-converter-cli \
            share/fish/vendor_completions.d/batch-converter-cli.fish; do
    echo "$contents" | grep -qx "\./usr/$file" || fail "missing /usr/$file"
done
# Debian has the licence's text in /usr/share/common-licenses, and no person runs the worker.
for file in share/doc/batch-converter/COPYING bin/batch-converter-worker; do
    echo "$contents" | grep -qx "\./usr/$file" && fail "holds /usr/$file"
done

dpkg-deb --extract "$deb" "$root"
for program in usr/bin/batch-converter usr/bin/batch-converter-cli \
               usr/libexec/batch-converter/batch-converter-worker; do
    dynamic=$(readelf -dW "$root/$program")
    grep -q "BIND_NOW" <<< "$dynamic" || fail "$program is not linked with -z now"
    grep -q "Flags:.*PIE" <<< "$dynamic" || fail "$program is not position-independent"
    readelf -lW "$root/$program" | grep -q GNU_RELRO || fail "$program has no RELRO segment"
    readelf --dyn-syms -W "$root/$program" | grep -q __stack_chk_fail ||
        fail "$program has no stack protector"
done
[ $status -eq 0 ] && echo "the programs are PIE, with full RELRO and a stack protector"

for program in batch-converter batch-converter-cli; do
    page=$(MANWIDTH=100 man -l "$root/usr/share/man/man1/$program.1.gz" 2>&1)
    grep -q "EXIT STATUS" <<< "$page" && grep -q "^       $program - " <<< "$page" ||
        fail "the manual page of $program lacks its name or exit status"
done
bash -n "$root/usr/share/bash-completion/completions/batch-converter-cli" ||
    fail "the bash completion does not parse"

sox -n -r 44100 -c 2 "$root/tone.flac" synth 1 sine 440
if "$root/usr/bin/batch-converter-cli" --type ogg "$root/tone.flac" -o "$root/out" \
    > "$root/cli.log" 2>&1 && [ "$(soxi -t "$root/out/tone.ogg" 2>/dev/null)" = vorbis ]; then
    echo "the unpacked command line converts"
else
    cat "$root/cli.log"; fail "the unpacked command line did not convert"
fi
# Without what it only recommends: sox's own types still convert, and the others name their
# package.
mkdir "$root/path"
ln -s "$(command -v sox)" "$root/path/sox"
if PATH="$root/path" "$root/usr/bin/batch-converter-cli" --type flac "$root/tone.flac" \
    -o "$root/bare" > "$root/bare.log" 2>&1 && [ -s "$root/bare/tone.flac" ]; then
    echo "the unpacked command line converts without ffmpeg and opusenc"
else
    cat "$root/bare.log"; fail "the command line did not convert without ffmpeg and opusenc"
fi
PATH="$root/path" "$root/usr/bin/batch-converter-cli" --type opus "$root/tone.flac" \
    -o "$root/bare" > "$root/opus.log" 2>&1
grep -q "needs opusenc, which is not installed (package opus-tools)" "$root/opus.log" ||
    { cat "$root/opus.log"; fail "a missing opusenc is not named with its package"; }
PATH="$root/path" "$root/usr/bin/batch-converter-cli" --help > "$root/help.log" 2>&1
grep -q "need ffmpeg (package ffmpeg), which is not installed" "$root/help.log" ||
    { cat "$root/help.log"; fail "--help does not name the missing ffmpeg"; }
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
