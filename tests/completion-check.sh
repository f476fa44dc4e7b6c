#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The completion scripts that the build made, run in bash (with bash-completion), zsh and fish
# as they complete a command line: every option --help lists, and the words, files and folders
# their values take. Usage: completion-check.sh CLI SCRIPT_FOLDER
set -u
cli=$(realpath "$1")
scripts=$(realpath "$2")
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tree the lines are completed in, and zsh's own files beside it.
mkdir -p "$work/tree/music" "$work/tree/out" "$work/fpath"
touch "$work/tree/music/a.flac" "$work/tree/x.wav"
cp "$scripts/batch-converter-cli.zsh" "$work/fpath/_batch-converter-cli"
cd "$work/tree" || exit 1

# What each shell offers for the line, sorted, on one line.
complete_bash() {
    bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        read -ra COMP_WORDS <<< "$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$2
        COMP_POINT=${#COMP_LINE}
        # bash breaks "--type=o" into "--type" "=" "o".
        words=()
        for word in "${COMP_WORDS[@]}"; do
            if [[ $word == --*=* ]]; then words+=("${word%%=*}" = "${word#*=}"); else words+=("$word"); fi
        done
        COMP_WORDS=("${words[@]}")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _batch_converter_cli batch-converter-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"' bash "$scripts/batch-converter-cli.bash" "$1" |
        sed 's|/$||' | sort -u | tr '\n' ' '
}

complete_fish() {
    fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$scripts/batch-converter-cli.fish" "$1" |
        cut -f1 | sed -e 's|/$||' -e 's|^--[a-z-]*=||' | sort -u | tr '\n' ' '
}

# zsh completes in its line editor only: a terminal of its own (zpty) types the line and a tab,
# every match the completion adds is written to a file, and then a line that says it is done.
cat > "$work/complete.zsh" <<'EOF'
fpath=$1 matches=$2 line=$3
zmodload zsh/zpty
zpty z zsh -f -i
# One line of set-up: the line editor drops what is typed while a command runs. Its end is
# seen by a sum, which the echo of the typed line does not hold.
zpty -w z "PS1=; unsetopt AUTO_LIST LIST_AMBIGUOUS BEEP; fpath=($fpath \$fpath);" \
    "autoload -U compinit; compinit -u -D;" \
    "compadd() { local -a m; builtin compadd -O m \"\$@\" 2>/dev/null; print -rl -- \$m >> $matches; builtin compadd \"\$@\"; };" \
    "tab() { zle complete-word; print -- '-- done --' >> $matches; }; zle -N tab; bindkey '^I' tab;" \
    "print \$((40 + 2))ready"
zpty -r z output '*42ready*'
zpty -w -n z "$line"$'\t'
for _ in {1..200}; do
    grep -qx -- '-- done --' $matches 2>/dev/null && break
    sleep 0.1
done
zpty -d z
EOF
complete_zsh() {
    rm -f "$work/matches"
    timeout 30 zsh -f "$work/complete.zsh" "$work/fpath" "$work/matches" "$1"
    grep -qx -- '-- done --' "$work/matches" 2>/dev/null || { echo "(zsh did not complete)"; return; }
    sed -e 's|/$||' -e '/^$/d' -e '/^-- done --$/d' "$work/matches" | sort -u | tr '\n' ' '
}

expect() {
    local shell=$1 line=$2 want=$3 got
    got=$("complete_$shell" "$line")
    if [ "$got" != "$want " ]; then
        echo "$shell: '$line' offers '$got', not '$want'"; status=1
    fi
}

# Every option --help lists (but Qt's --help-all), as bash, zsh and fish offer them for "-".
options=$(LC_ALL=C.UTF-8 "$cli" --help | grep -oE '^  -[^ ]+(, -[^ ]+)*' | tr -d ' ' | tr ',' '\n' |
          grep -vx -e '--help-all' -e '-?' | sort -u | tr '\n' ' ')
options=${options% }
for shell in bash zsh fish; do
    expect $shell "batch-converter-cli -" "$options"
    expect $shell "batch-converter-cli --ty" "--type"
    expect $shell "batch-converter-cli --type o" "ogg opus"
    expect $shell "batch-converter-cli --type=o" "ogg opus"
    expect $shell "batch-converter-cli --type mp3 --quality V" "V0 V2 V4 V6 V9"
    expect $shell "batch-converter-cli --type=.opus --quality 1" "128 160 192"
    expect $shell "batch-converter-cli --input-type fl" "flac"
    expect $shell "batch-converter-cli --channels " "1 2 4"
    expect $shell "batch-converter-cli --existing r" "rename replace"
    expect $shell "batch-converter-cli --completion " "bash fish zsh"
    expect $shell "batch-converter-cli -o " "music out"
    expect $shell "batch-converter-cli --files-from " "music out x.wav"
    expect $shell "batch-converter-cli --type flac " "music out x.wav"
done
[ $status -eq 0 ] && echo "bash, zsh and fish complete every option and its values"
exit $status
