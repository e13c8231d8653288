#!/usr/bin/env bash
# Drives the program over hostile files and faults: a full disk, a read-only folder,
# signals while writing, racing runs, folders and endless devices as input, FIFOs,
# devices, links and hard links as output, files of other users.
#
#   file_faults.sh path/to/vorlax source-dir [check ...]
#
# Each check prints PASS, FAIL, SKIP (cannot run here: not root, no mount namespaces,
# no strace) or PENDING. Exit 0 when nothing failed, 1 otherwise, 77 when no check
# could run.
set -u

VORLAX=$(realpath "$1")
SOURCE=$(realpath "$2")
shift 2
[ -x "$VORLAX" ] || { echo "no program at $VORLAX"; exit 77; }

# Checks whose behaviour is not wired into the commands yet. While a check is listed
# here its failure prints PENDING and does not fail the run; once it passes it prints
# "PASS (listed as pending)" so that it can be taken off this list.
PENDING=" "

export VORLAX SOURCE
WORK=$(mktemp -d /tmp/vorlax-faults.XXXXXX)
chmod 755 "$WORK"
trap 'rm -rf "$WORK"' EXIT

# ---- helpers (exported: the mount checks run them in a private mount namespace) ----

# N blocks of eight bars: a render of a few megabytes for N = 20000.
big_song() {
    echo "+Velocity=90"
    echo
    local i
    for ((i = 0; i < $1; ++i)); do
        echo '$ . . . | . . . | . . . | . . . $ . . . | . . . | . . . | . . . '
        echo '+#######+#######+#######+#######+#######+#######+###############'
        echo 'Am, F, C, G, Am, F, E'
        echo
    done
}

# True when the folder holds no temporary file of a write, finished or not.
no_temporaries() {
    local left
    left=$(find "${1:-.}" -maxdepth 1 \( -name '.vorlax-*' -o -name '*.tmp*' \) | head -3)
    [ -z "$left" ] || { echo "temporary files left: $left"; return 1; }
}

# Runs the program, keeping its output in $out and its exit code in $rc.
run() {
    out=$("$VORLAX" "$@" 2>&1 </dev/null)
    rc=$?
}

expect() {  # expect CODE TEXT: the last run ended with CODE and printed TEXT
    [ "$rc" = "$1" ] || { echo "exit $rc, expected $1; output: $out"; return 1; }
    [ -z "${2:-}" ] || grep -qF -- "$2" <<<"$out" || { echo "missing '$2' in: $out"; return 1; }
}

same_content() {
    cmp -s "$1" "$2" || { echo "$1 differs from $2"; return 1; }
}

history_lines() { grep -c '^#?' "$1"; }

# Runs a script in a private mount namespace, inside ./mnt made a tmpfs of the given
# options ("$1"); the check's own folder stays reachable as "..". 77 when mounts are
# not allowed here.
on_private_tmpfs() {
    unshare -m --propagation private true 2>/dev/null || return 77
    mkdir -p mnt
    unshare -m --propagation private bash -c '
        mount -t tmpfs -o "$0" vorlax-faults mnt || exit 77
        cd mnt && eval "$1"' "$1" "$2"
}

# The same inside ./mnt as it is, bound read-only.
on_read_only_bind() {
    unshare -m --propagation private true 2>/dev/null || return 77
    unshare -m --propagation private bash -c '
        mount --bind mnt mnt && mount -o remount,ro,bind mnt mnt || exit 77
        cd mnt && eval "$0"' "$1"
}

export -f big_song no_temporaries run expect same_content history_lines

# ---- checks -------------------------------------------------------------------------

check_disk_full() {
    big_song 20000 >big.txt
    on_private_tmpfs size=64k '
        cp "$SOURCE/examples/plain.txt" s.txt && echo old >out.mid || exit 1
        run ../big.txt out.mid -o
        expect 1 "Unable to write output file: out.mid" || exit 1
        [ "$(cat out.mid)" = old ] || { echo "out.mid changed"; exit 1; }
        run ../big.txt new.mid
        expect 1 "Unable to write output file: new.mid" || exit 1
        [ ! -e new.mid ] || { echo "new.mid left"; exit 1; }
        cp s.txt before.txt
        head -c 100000 /dev/zero >filler 2>/dev/null
        run -p "+Velocity = 111" s.txt
        expect 1 "Unable to write output file: s.txt" || exit 1
        same_content s.txt before.txt && no_temporaries .'
}

check_read_only() {
    mkdir mnt && cp "$SOURCE/examples/plain.txt" mnt/s.txt && echo old >mnt/out.mid
    cp mnt/s.txt before.txt
    on_read_only_bind '
        run s.txt out.mid -o
        expect 1 "Unable to write output file: out.mid" || exit 1
        run s.txt new.mid
        expect 1 "Unable to write output file: new.mid" || exit 1
        run -p "+Velocity = 111" s.txt
        expect 1 "Unable to write output file: s.txt" || exit 1
        [ "$(cat out.mid)" = old ] && same_content s.txt ../before.txt && [ ! -e new.mid ]'
}

# "?" chords in a read-only folder: refused before anything is written, also the MIDI
# file, which could be written elsewhere.
check_read_only_history() {
    mkdir mnt && cp "$SOURCE/examples/random_chords.txt" mnt/q.txt && cp mnt/q.txt before.txt
    on_read_only_bind '
        run q.txt ../out.mid
        expect 1 "Unable to write output file: q.txt" || exit 1
        [ ! -e ../out.mid ] || { echo "the MIDI file was written"; exit 1; }
        same_content q.txt ../before.txt'
}

# The same file under another spelling, a link or a hard link is refused as today's
# plain same-name case is.
check_same_file() {
    cp "$SOURCE/examples/plain.txt" song.txt && cp song.txt before.txt
    ln song.txt hard.txt && ln -s song.txt soft.txt
    "$VORLAX" song.txt song.mid >/dev/null && ln song.mid hard.mid
    local args
    for args in "song.txt ./song.txt -o" "song.txt $PWD/song.txt -o" "song.txt hard.txt -o" \
        "song.txt soft.txt -o" "-ar song.txt ./song.txt -o" "-ac song.txt hard.txt -o" \
        "-m song.mid ./song.mid -o" "-m song.mid hard.mid -o"; do
        # shellcheck disable=SC2086
        run $args
        expect 2 "Input and output filenames must not be the same." || { echo "[$args]"; return 1; }
    done
    same_content song.txt before.txt && same_content hard.mid song.mid
}

# An existing device is written to, not replaced, and needs no -o.
check_device_output() {
    cp "$SOURCE/examples/plain.txt" s.txt
    mknod null c 1 3 2>/dev/null || return 77
    run s.txt null
    expect 0 || return 1
    run s.txt null -o
    expect 0 || return 1
    [ -c null ] || { echo "the device was replaced"; return 1; }
}

check_fifo_output() {
    cp "$SOURCE/examples/plain.txt" s.txt && "$VORLAX" s.txt expected.mid >/dev/null
    mkfifo out.mid
    cat out.mid >got.mid &
    local reader=$!
    out=$(timeout 20 "$VORLAX" s.txt out.mid 2>&1 </dev/null)
    rc=$?
    # Without a writer the reader would wait forever.
    [ "$rc" = 0 ] || { exec 3>out.mid; exec 3>&-; }
    wait "$reader"
    expect 0 || return 1
    [ -p out.mid ] || { echo "the FIFO was replaced"; return 1; }
    same_content got.mid expected.mid
}

check_symlink_output() {
    cp "$SOURCE/examples/plain.txt" s.txt && "$VORLAX" s.txt expected.mid >/dev/null
    mkdir real && echo old >real/out.mid && chmod 640 real/out.mid
    ln -s real/out.mid link.mid
    run s.txt link.mid -o
    expect 0 || return 1
    [ -L link.mid ] || { echo "the link was replaced"; return 1; }
    [ "$(stat -c %a real/out.mid)" = 640 ] || { echo "mode changed"; return 1; }
    same_content real/out.mid expected.mid && no_temporaries . && no_temporaries real
}

check_dangling_link_output() {
    cp "$SOURCE/examples/plain.txt" s.txt && "$VORLAX" s.txt expected.mid >/dev/null
    mkdir real && ln -s real/new.mid link.mid
    run s.txt link.mid
    expect 1 "Output file already exists." || return 1
    run s.txt link.mid -o
    expect 0 || return 1
    [ -L link.mid ] || { echo "the link was replaced"; return 1; }
    same_content real/new.mid expected.mid
}

# -p and a "?" render rewrite the file a link points to, not the link.
check_symlink_rewrite() {
    mkdir real && cp "$SOURCE/examples/plain.txt" real/s.txt
    cp "$SOURCE/examples/random_chords.txt" real/q.txt
    ln -s real/s.txt link.txt && ln -s real/q.txt qlink.txt
    run -p "+Velocity = 111" link.txt
    expect 0 || return 1
    run qlink.txt q.mid
    expect 0 || return 1
    [ -L link.txt ] && [ -L qlink.txt ] || { echo "a link was replaced"; return 1; }
    grep -q "Velocity = 111" real/s.txt || { echo "velocity not written through"; return 1; }
    [ "$(history_lines real/q.txt)" = 1 ] || { echo "history not written through"; return 1; }
}

# Another user's files: existence is not decided by reading, and what may not be
# written is refused with the usual message.
check_permissions() {
    [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || return 77
    chmod 777 .
    cp "$SOURCE/examples/plain.txt" s.txt && chmod 644 s.txt
    echo "root's" >roots.mid && chmod 600 roots.mid
    cp s.txt before.txt
    local nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
    out=$($nobody "$VORLAX" s.txt roots.mid 2>&1 </dev/null)
    rc=$?
    expect 1 "Output file already exists." || return 1
    out=$($nobody "$VORLAX" s.txt roots.mid -o 2>&1 </dev/null)
    rc=$?
    expect 1 "Unable to write output file: roots.mid" || return 1
    out=$($nobody "$VORLAX" -p "+Velocity = 111" s.txt 2>&1 </dev/null)
    rc=$?
    expect 1 "Unable to write output file: s.txt" || return 1
    [ "$(cat roots.mid)" = "root's" ] && same_content s.txt before.txt && no_temporaries .
}

check_mode_owner_links() {
    cp "$SOURCE/examples/plain.txt" s.txt && chmod 600 s.txt
    cp s.txt owned.txt && chown 65534:65534 owned.txt 2>/dev/null
    cp s.txt linked.txt && ln linked.txt other.txt
    run -p "+Velocity = 111" s.txt && expect 0 || return 1
    run -p "+Velocity = 111" owned.txt && expect 0 || return 1
    run -p "+Velocity = 111" linked.txt && expect 0 || return 1
    [ "$(stat -c %a s.txt)" = 600 ] || { echo "mode $(stat -c %a s.txt)"; return 1; }
    [ "$(id -u)" != 0 ] || [ "$(stat -c %u:%g owned.txt)" = 65534:65534 ] ||
        { echo "owner $(stat -c %u:%g owned.txt)"; return 1; }
    [ "$(stat -c %h linked.txt)" = 2 ] || { echo "hard link split"; return 1; }
    grep -q "Velocity = 111" other.txt || { echo "other name not rewritten"; return 1; }
}

check_long_output_name() {
    cp "$SOURCE/examples/plain.txt" s.txt
    local length name
    for length in 241 248 255; do
        name=$(printf 'n%.0s' $(seq 1 $((length - 4)))).mid
        for _ in 1 2 3; do
            run s.txt "$name" -o
            expect 0 || { echo "name of $length bytes"; return 1; }
        done
    done
    no_temporaries .
}

check_folder_input() {
    mkdir folder
    cp "$SOURCE/examples/plain.txt" s.txt && "$VORLAX" s.txt x.mid >/dev/null
    local args
    for args in "folder out.mid" "-m folder out.txt" "-p +Velocity=1 folder" \
        "-ar folder out.txt" "-ac folder out.txt" "s.txt /proc/self/mem -o"; do
        # shellcheck disable=SC2086
        run $args
        [ "$rc" != 134 ] || { echo "[$args] aborted"; return 1; }
    done
    for args in "folder out.mid" "-m folder out.txt" "-p +Velocity=1 folder" \
        "-ar folder out.txt" "-ac folder out.txt"; do
        # shellcheck disable=SC2086
        run $args
        expect 1 "Unable to open input file." || { echo "[$args]"; return 1; }
    done
    run -m x.mid folder -o
    expect 1 "Unable to write output file: folder"
}

# True when the program starts at all under a memory limit (a build with address
# sanitizing reserves far more address space than any limit allows).
runs_within() {
    (ulimit -v "$1" && "$VORLAX" -v >/dev/null 2>&1)
}

# Endless inputs end in a message, within a bounded time and memory.
check_endless_input() {
    runs_within 600000 || return 77
    local input
    for input in /dev/zero /proc/self/mem; do
        out=$(ulimit -v 600000; timeout 60 "$VORLAX" "$input" out.mid 2>&1 </dev/null)
        rc=$?
        expect 1 "ERROR!" || { echo "$input"; return 1; }
    done
    [ ! -e out.mid ]
}

# A file over the input limit is refused before it is read: a third of its size in
# memory is not enough to read it.
check_huge_input() {
    runs_within 100000 || return 77
    truncate -s 300M huge.txt
    out=$(ulimit -v 100000; timeout 60 "$VORLAX" huge.txt out.mid 2>&1 </dev/null)
    rc=$?
    expect 1 "ERROR!"
}

# LeakSanitizer cannot run under ptrace: a sanitizer build checked through strace would
# end in its fatal error instead of the program's own exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

strace_works() {
    command -v strace >/dev/null && strace -f -o /dev/null true 2>/dev/null
}

# A stop while the new file is being written leaves no temporary file and the old
# file whole: the signal is injected right after the program's first write.
check_signal_cleanup() {
    strace_works || return 77
    big_song 20000 >big.txt
    local signal
    for signal in INT TERM HUP; do
        echo old >out.mid && echo old >old.ref
        strace -f -o /dev/null -e trace=write,writev,pwrite64 \
            -e inject=write,writev,pwrite64:signal=SIG$signal:when=1 \
            "$VORLAX" big.txt out.mid -o >/dev/null 2>&1 </dev/null
        cmp -s out.mid old.ref || { echo "SIG$signal: out.mid changed"; return 1; }
        no_temporaries . || { echo "SIG$signal"; return 1; }
    done
}

# A "?" render stopped at its first rename puts both files in place or neither.
check_signal_between_writes() {
    strace_works || return 77
    local signal
    for signal in INT TERM HUP; do
        cp "$SOURCE/examples/random_chords.txt" q.txt && echo old >q.mid && echo old >old.ref
        strace -f -o /dev/null -e trace=rename,renameat,renameat2 \
            -e inject=rename,renameat,renameat2:signal=SIG$signal:when=1 \
            "$VORLAX" q.txt q.mid -o >/dev/null 2>&1 </dev/null
        local history midiNew=1
        history=$(history_lines q.txt)
        ! cmp -s q.mid old.ref || midiNew=0
        [ "$history" = "$midiNew" ] ||
            { echo "SIG$signal: history lines $history, MIDI replaced $midiNew"; return 1; }
        no_temporaries . || return 1
    done
}

# Two "?" renders of one file at once: each must leave its history line.
check_lost_history() {
    local trial lost=0
    for trial in $(seq 1 30); do
        cp "$SOURCE/examples/random_chords.txt" q.txt
        "$VORLAX" q.txt a.mid -o >/dev/null &
        "$VORLAX" q.txt b.mid -o >/dev/null &
        wait
        lost=$((lost + 2 - $(history_lines q.txt)))
    done
    echo "lost updates: $lost of 60"
    [ "$lost" = 0 ]
}

check_lost_parameter() {
    local trial lost=0
    for trial in $(seq 1 30); do
        cp "$SOURCE/examples/plain.txt" s.txt
        "$VORLAX" -p "+Velocity = 111" s.txt >/dev/null &
        "$VORLAX" -p "+RandVelVariation = 7" s.txt >/dev/null &
        wait
        grep -q "Velocity = 111" s.txt || lost=$((lost + 1))
        grep -q "RandVelVariation = 7" s.txt || lost=$((lost + 1))
    done
    echo "lost updates: $lost of 60"
    [ "$lost" = 0 ]
}

check_parameter_against_render() {
    local trial lost=0
    for trial in $(seq 1 30); do
        cp "$SOURCE/examples/random_chords.txt" q.txt
        "$VORLAX" q.txt q.mid -o >/dev/null &
        "$VORLAX" -p "+Velocity = 111" q.txt >/dev/null &
        wait
        grep -q "Velocity = 111" q.txt || lost=$((lost + 1))
        [ "$(history_lines q.txt)" = 1 ] || lost=$((lost + 1))
    done
    echo "lost updates: $lost of 60"
    [ "$lost" = 0 ]
}

# An editor saves while a "?" render runs: its save stays, the render's version of the
# command file is kept beside it, the MIDI file is not replaced, exit 1. The render is
# stopped at its first flush (after reading, before writing back) and the save is made
# only once the trace says it has stopped; it then goes on.
check_editor_save() {
    strace_works || return 77
    cp "$SOURCE/examples/random_chords.txt" q.txt && echo old >q.mid && echo old >old.ref
    rm -f stop.trace
    strace -f -o stop.trace -e trace=fsync -e inject=fsync:signal=SIGSTOP:when=1 \
        "$VORLAX" q.txt q.mid -o >out.log 2>&1 </dev/null &
    local render=$! pid
    until grep -q "stopped by SIGSTOP" stop.trace 2>/dev/null; do
        kill -0 "$render" 2>/dev/null || { echo "the render ended before its first flush"; return 1; }
        sleep 0.05
    done
    pid=$(awk '/stopped by SIGSTOP/ { print $1; exit }' stop.trace)
    echo "# saved by an editor" >>q.txt
    kill -CONT "$pid"
    wait "$render"
    rc=$?
    out=$(cat out.log)
    expect 1 "q.txt.vorlax-new" || return 1
    grep -q "saved by an editor" q.txt || { echo "the editor's save was lost"; return 1; }
    [ "$(history_lines q.txt.vorlax-new)" = 1 ] || { echo "the render's version was lost"; return 1; }
    cmp -s q.mid old.ref || { echo "the MIDI file was replaced"; return 1; }
}

check_melody_files() {
    cp "$SOURCE/examples/melody.txt" m.txt
    "$VORLAX" m.txt 1.mid >/dev/null
    "$VORLAX" m.txt 2.mid >/dev/null
    "$VORLAX" m.txt 3.mid >/dev/null
    local count
    count=$(find . -maxdepth 1 -name 'm_*.txt' | wc -l)
    [ "$count" = 3 ] || { echo "$count melody files for 3 renders"; return 1; }
}

check_line_ends() {
    printf '\xEF\xBB\xBF' >s.txt
    sed 's/$/\r/' "$SOURCE/examples/plain.txt" >>s.txt
    run -p "+Velocity = 111" s.txt
    expect 0 || return 1
    [ "$(head -c 3 s.txt | od -An -tx1 | tr -d ' ')" = efbbbf ] || { echo "mark lost"; return 1; }
    [ "$(grep -vc $'\r$' s.txt)" = 0 ] || { echo "line ends changed"; return 1; }
}

# A hard-linked command file is rewritten in place. A kill between writing the new bytes
# and cutting the file to length would leave the new text followed by the old tail: the
# next run that reads the file finishes the rewrite from the copy kept beside it.
check_hard_link_kill() {
    strace_works || return 77
    local call
    for call in ftruncate pwrite64; do
        sed "s/^+TrackName = .*/+TrackName = $(printf 'n%.0s' $(seq 1 400))/" "$SOURCE/examples/plain.txt" >s.txt
        cp s.txt expected.txt
        "$VORLAX" -p "+TrackName=short" expected.txt >/dev/null 2>&1 || return 1
        rm -f linked.txt other.txt && cp s.txt linked.txt && ln linked.txt other.txt
        strace -f -o /dev/null -e trace=$call -e inject=$call:signal=KILL:when=1 \
            "$VORLAX" -p "+TrackName=short" linked.txt >/dev/null 2>&1 </dev/null
        if [ "$call" = ftruncate ]; then
            run --check other.txt
        else
            run other.txt out.mid -o
        fi
        expect 0 || { echo "after a kill at $call"; return 1; }
        same_content linked.txt expected.txt || { echo "after a kill at $call"; return 1; }
        [ "$(stat -c %h linked.txt)" = 2 ] || { echo "hard link split"; return 1; }
        [ -z "$(find . -maxdepth 1 -name '.vorlax-rewrite-*')" ] || { echo "journal left"; return 1; }
        rm -f .vorlax-[0-9a-z]*
    done
}

# /dev/stdout and /dev/fd/N name a descriptor the program was given: it is written
# through, after what is already there, never truncated or replaced, and needs no -o.
check_descriptor_output() {
    cp "$SOURCE/examples/plain.txt" s.txt && "$VORLAX" s.txt expected.mid >/dev/null
    { echo h; "$VORLAX" s.txt /dev/stdout -o 2>/dev/null; echo t; } >f
    { echo h; cat expected.mid; echo t; } >want
    same_content f want || { echo "redirected with >"; return 1; }
    echo old >g && { echo old; cat expected.mid; } >want
    "$VORLAX" s.txt /dev/stdout >>g 2>/dev/null || { echo "appending run failed"; return 1; }
    same_content g want || { echo "redirected with >>"; return 1; }
    "$VORLAX" s.txt /dev/stdout 2>/dev/null | cat >piped
    same_content piped expected.mid || { echo "into a pipe"; return 1; }
    echo old >h && { echo old; cat expected.mid; } >want
    "$VORLAX" s.txt /dev/fd/3 3>>h >/dev/null 2>&1 || { echo "/dev/fd/3 failed"; return 1; }
    same_content h want || { echo "through /dev/fd/3"; return 1; }
    "$VORLAX" -m expected.mid /dev/stdout >imported.txt 2>/dev/null ||
        { echo "-m to /dev/stdout failed"; return 1; }
    "$VORLAX" -m expected.mid - >wanted.txt 2>/dev/null
    same_content imported.txt wanted.txt
}

# Where a regular file is needed a FIFO is refused instead of waited on, and nothing is
# written beside it.
check_fifo_inputs() {
    cp "$SOURCE/examples/plain.txt" s.txt
    printf 'RIFF\004\000\000\000sfbk' >fake.sf2
    mkfifo sf.sf2 q.txt p.txt
    out=$(timeout 20 "$VORLAX" s.txt w.wav --soundfont sf.sf2 2>&1 </dev/null)
    rc=$?
    [ "$rc" != 124 ] || { echo "--soundfont FIFO hung"; return 1; }
    expect 1 || return 1
    grep -q "not available in this build" <<<"$out" || expect 1 "Not a soundfont: sf.sf2" || return 1
    out=$(timeout 20 "$VORLAX" -p "+Velocity = 1" p.txt 2>&1 </dev/null)
    rc=$?
    expect 1 "must be a real file" || return 1
    cat "$SOURCE/examples/random_chords.txt" >q.txt &
    out=$(timeout 20 "$VORLAX" q.txt q.mid 2>&1 </dev/null)
    rc=$?
    wait
    expect 1 "note: q.txt is a FIFO or a device, not a regular file." || return 1
    [ ! -e q.txt.vorlax-new ] && [ ! -e q.mid ] || { echo "something was written"; return 1; }
    [ -p q.txt ] || { echo "the FIFO was replaced"; return 1; }
}

# The synthesizer helper beside the program is replaced by one that hangs and one that
# answers junk: the first is stopped after its time, the second is not taken for sound.
check_synth_helper() {
    mkdir bin && cp "$VORLAX" bin/vorlax || return 1
    cp "$SOURCE/examples/plain.txt" s.txt
    printf 'RIFF\004\000\000\000sfbk' >fake.sf2
    printf '#!/bin/sh\ncat >/dev/null\nprintf "junk\\033]0;X\\007"\nexit 0\n' >bin/vorlax-synth
    chmod +x bin/vorlax-synth
    out=$(timeout 60 bin/vorlax s.txt w.wav --soundfont fake.sf2 2>&1 </dev/null)
    rc=$?
    grep -q "not available in this build" <<<"$out" && return 77
    expect 1 "The synthesizer failed while playing the piece." || return 1
    [ ! -e w.wav ] || { echo "junk written as w.wav"; return 1; }
    printf '#!/bin/sh\nexec sleep 600\n' >bin/vorlax-synth
    out=$(timeout 60 bin/vorlax s.txt w.wav --soundfont fake.sf2 2>&1 </dev/null)
    rc=$?
    [ "$rc" != 124 ] || { echo "a hung helper hung the program"; return 1; }
    expect 1 "did not finish within" || return 1
    [ ! -e w.wav ]
}

# Standard input is read to the input limit and no further, by every operation that
# reads it: an endless stream and a pipe one byte over the limit end in a message.
check_endless_standard_input() {
    runs_within 800000 || return 77
    local args
    for args in "- out.mid" "-m - out.txt" "-ar - out.txt" "-ac - out.txt"; do
        # shellcheck disable=SC2086
        out=$(ulimit -v 800000; timeout 60 "$VORLAX" $args 2>&1 </dev/zero)
        rc=$?
        expect 1 "Input file is too large: the limit is 256 MB." || { echo "[$args]"; return 1; }
    done
    out=$(head -c $((256 * 1024 * 1024 + 1)) /dev/zero | timeout 60 "$VORLAX" - out.mid 2>&1)
    rc=$?
    expect 1 "Input file is too large: the limit is 256 MB." || return 1
    [ ! -e out.mid ] && [ ! -e out.txt ]
}

# A replaced file keeps its access control list and extended attributes, its group's
# permissions and its set-id bits; files made beside a private command file are private.
check_acl_xattr_mode() {
    command -v setfacl >/dev/null && command -v getfattr >/dev/null || return 77
    cp "$SOURCE/examples/plain.txt" s.txt && chmod 640 s.txt
    setfacl -m u:nobody:rw s.txt 2>/dev/null || return 77
    setfattr -n user.vorlax-test -v kept s.txt 2>/dev/null || return 77
    local acl
    acl=$(getfacl -cp s.txt 2>/dev/null)
    run -p "+Velocity = 111" s.txt
    expect 0 || return 1
    [ "$(getfacl -cp s.txt 2>/dev/null)" = "$acl" ] || { echo "ACL now: $(getfacl -cp s.txt)"; return 1; }
    [ "$(getfattr --only-values -n user.vorlax-test s.txt 2>/dev/null)" = kept ] ||
        { echo "extended attribute lost"; return 1; }
    cp "$SOURCE/examples/plain.txt" g.txt && chmod 2640 g.txt
    run -p "+Velocity = 111" g.txt
    [ "$(stat -c %a g.txt)" = 2640 ] || { echo "set-group-id mode now $(stat -c %a g.txt)"; return 1; }
    cp "$SOURCE/examples/melody.txt" m.txt && chmod 600 m.txt
    run m.txt m.mid
    expect 0 || return 1
    local melody
    melody=$(find . -maxdepth 1 -name 'm_*.txt' | head -1)
    [ "$(stat -c %a "$melody")" = 600 ] || { echo "melody file $(stat -c %a "$melody")"; return 1; }
}

# Many -p runs of one file at once: each waits its turn, however many files the others put
# in place meanwhile, and none gives up with a misleading message.
check_many_parameter_runs() {
    cp "$SOURCE/examples/plain.txt" s.txt
    local i failed=0 pids=()
    for i in $(seq 1 150); do
        "$VORLAX" -p "+Velocity = $((i % 127 + 1))" s.txt >"run$i.log" 2>&1 &
        pids+=($!)
    done
    for i in "${pids[@]}"; do
        wait "$i" || failed=$((failed + 1))
    done
    [ "$failed" = 0 ] || { echo "$failed of 150 runs failed: $(grep -h ERROR run*.log | sort | uniq -c | head -3)"; return 1; }
    run --check s.txt
    expect 0
}

# In a sticky folder another user's command file cannot be replaced: a "?" render run by
# someone else fails with the usual message and leaves no second name of that file,
# which the runner could not remove again.
check_sticky_folder() {
    [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || return 77
    chmod 1777 .
    cp "$SOURCE/examples/random_chords.txt" q.txt && chmod 666 q.txt && cp q.txt before.txt
    out=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$VORLAX" q.txt /tmp/vorlax-sticky-$$.mid -o 2>&1 </dev/null)
    rc=$?
    rm -f /tmp/vorlax-sticky-$$.mid
    expect 1 "Unable to write output file: q.txt" || return 1
    same_content q.txt before.txt && no_temporaries .
}

# Takes that fill the disk: the message says how many were written before it.
check_takes_disk_full() {
    big_song 500 >big.txt
    on_private_tmpfs size=600k '
        run ../big.txt t.mid --takes 40 --seed 1
        expect 1 "takes were written before this one failed" || exit 1
        written=$(find . -maxdepth 1 -name "t.seed-*.mid" | wc -l)
        grep -qF "note: $written of 40 takes" <<<"$out" || { echo "$written written: $out"; exit 1; }'
}

ALL_CHECKS="disk_full read_only read_only_history same_file device_output fifo_output
  symlink_output dangling_link_output symlink_rewrite permissions mode_owner_links
  long_output_name folder_input endless_input huge_input signal_cleanup
  signal_between_writes lost_history lost_parameter parameter_against_render editor_save
  melody_files line_ends hard_link_kill descriptor_output fifo_inputs synth_helper
  endless_standard_input acl_xattr_mode many_parameter_runs sticky_folder
  takes_disk_full"

passed=0 failed=0 skipped=0 pending=0
for check in ${*:-$ALL_CHECKS}; do
    name=${check//_/-}
    dir=$(mktemp -d "$WORK/$name.XXXX")
    chmod 755 "$dir"
    report=$(cd "$dir" && "check_$check" 2>&1)
    code=$?
    isPending=0
    # shellcheck disable=SC2086
    [[ " $(echo $PENDING) " == *" $name "* ]] && isPending=1
    if [ "$code" = 0 ]; then
        passed=$((passed + 1))
        if [ "$isPending" = 1 ]; then
            echo "PASS $name (listed as pending: take it off the list)"
        else
            echo "PASS $name"
        fi
        [ -z "$report" ] || sed 's/^/    /' <<<"$report"
    elif [ "$code" = 77 ]; then
        skipped=$((skipped + 1))
        echo "SKIP $name"
    elif [ "$isPending" = 1 ]; then
        pending=$((pending + 1))
        echo "PENDING $name"
        sed 's/^/    /' <<<"$report"
    else
        failed=$((failed + 1))
        echo "FAIL $name"
        sed 's/^/    /' <<<"$report"
    fi
done
echo "$passed passed, $failed failed, $skipped skipped ($pending pending)"
[ "$failed" = 0 ] || exit 1
[ "$passed" -gt 0 ] || [ "$pending" -gt 0 ] || exit 77
exit 0
