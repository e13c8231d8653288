#!/usr/bin/env bash
# cmake --install with a prefix of its own puts the program, its synthesizer helper, the
# manual page and the bash completion in their places; the installed program runs, finds
# its helper and the completion completes. Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake=$1
build=$2
source=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "$1"
    exit 1
}
[ -x "$prefix/bin/vorlax" ] || fail "bin/vorlax missing"
cmp -s "$prefix/share/man/man1/vorlax.1" "$source/man/vorlax.1" || fail "man page missing"
completion=$prefix/share/bash-completion/completions/vorlax
cmp -s "$completion" "$source/completions/vorlax" || fail "completion missing"
[ "$("$prefix/bin/vorlax" --version)" = "Version 0.45" ] || fail "installed program"

# A build with FluidSynth installs the synthesizer, and the installed program plays
# through it: no copy in bin/, found from the program's own place.
if [ -x "$build/vorlax-synth" ]; then
    [ -x "$prefix/libexec/vorlax/vorlax-synth" ] || fail "libexec/vorlax/vorlax-synth missing"
    [ ! -e "$prefix/bin/vorlax-synth" ] || fail "the synthesizer is not a command of its own"
    if [ -f /usr/share/sounds/sf2/FluidR3_GM.sf2 ]; then
        printf '%s\n' '$ . . . | . . . | . . . | . . . ' '+###############' 'C' >"$prefix/song.txt"
        "$prefix/bin/vorlax" "$prefix/song.txt" "$prefix/song.wav" || fail "installed WAV preview"
        [ "$(head -c 4 "$prefix/song.wav")" = RIFF ] || fail "installed WAV preview wrote no WAV"
    fi
fi

# The completion offers the switches first, then the options of the operation (-m has no
# use for --takes).
result=$(
    bash -c '
        shopt -s extglob
        source "$1"
        COMP_WORDS=(vorlax -g); COMP_CWORD=1; _vorlax; echo "${COMPREPLY[*]}"
        COMP_WORDS=(vorlax -m a.mid b.txt --t); COMP_CWORD=4; _vorlax; echo "${COMPREPLY[*]}"
        COMP_WORDS=(vorlax song.txt song.mid --s); COMP_CWORD=3; _vorlax; echo "${COMPREPLY[*]}"
    ' _ "$completion"
)
expected=$'-grm\n--tracks\n--seed --soundfont --score'
[ "$result" = "$expected" ] || fail "completion gave: $result"

# File names with blanks stay whole and a file named "*" is offered as itself, never
# expanded to the folder's other names.
names=$(mktemp -d)
touch "$names/my song.txt" "$names/*" "$names/other.txt"
result=$(
    cd "$names" && bash -c '
        shopt -s extglob
        source "$1"
        COMP_WORDS=(vorlax my); COMP_CWORD=1; _vorlax; printf "[%s]\n" "${COMPREPLY[@]}"
        COMP_WORDS=(vorlax "*"); COMP_CWORD=1; _vorlax; printf "[%s]\n" "${COMPREPLY[@]}"
    ' _ "$completion"
)
rm -rf "$names"
expected=$'[my song.txt]\n[*]'
[ "$result" = "$expected" ] || fail "completion of file names gave: $result"
