#!/usr/bin/env bash
# Drives the wizard in a real terminal, as a person would: the main menu, one form
# filled in, the single key press that returns to the menu, and quitting.
# Usage: WizardTerminalTest.sh path/to/vorlax
# Exits 77 (skipped) when tmux is not installed.
set -u

exe=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed: skipped"; exit 77; }

work=$(mktemp -d)
socket="vorlax_wizard_test_$$"
session=wizard
unset TMUX

cleanup() {
    tmux -L "$socket" kill-server >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $1"
    echo "--- screen:"
    tmux -L "$socket" capture-pane -p -t "$session" 2>/dev/null
    exit 1
}

screen() { tmux -L "$socket" capture-pane -p -t "$session" 2>/dev/null; }

# Waits up to ten seconds until the screen shows the text (a fixed string; the pane
# drops trailing spaces, so texts end at their last visible character).
wait_for() {
    for _ in $(seq 100); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "waiting for: $1"
}

# Waits up to ten seconds until the screen no longer shows the text.
wait_until_gone() {
    for _ in $(seq 100); do
        screen | grep -qF -- "$1" || return 0
        sleep 0.1
    done
    fail "waiting for this to disappear: $1"
}

tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 40 -c "$work" \
    "'$exe' -w; echo \"exit code \$?\"; sleep 30" || fail "tmux could not start"

wait_for "Choose a menu option (/q to quit):"
screen | grep -qF "   1. Create VORLAX Command File" || fail "menu item 1 missing"
screen | grep -qF "   2. Create MIDI File" || fail "menu item 2 missing"

tmux -L "$socket" send-keys -t "$session" "1" Enter
wait_for "   1. Name of output file <vxc.txt>?"
tmux -L "$socket" send-keys -t "$session" "term.txt" Enter
wait_for "   2. Overwrite file if it already exists <N>?"
tmux -L "$socket" send-keys -t "$session" Enter
wait_for "   3. Chord progression <C, Am, F, G>?"
tmux -L "$socket" send-keys -t "$session" "dm, g" Enter
wait_for "   4. Extra bass note <N>?"
for _ in 1 2 3; do tmux -L "$socket" send-keys -t "$session" Enter; done
wait_for "   7. Time signature <4/4>?"
tmux -L "$socket" send-keys -t "$session" Enter
wait_for "   8. Tempo in beats a minute <none>?"
tmux -L "$socket" send-keys -t "$session" Enter
wait_for "   9. Are you ready to create the file?"
tmux -L "$socket" send-keys -t "$session" "y" Enter
wait_for "      Press any key to return to the menu"
[ -f "$work/term.txt" ] || fail "term.txt was not written"
tail -n 1 "$work/term.txt" | grep -qxF "Dm, G" || fail "term.txt lacks the chord line Dm, G"

# One key, no Enter: the screen is cleared and the menu drawn again.
tmux -L "$socket" send-keys -t "$session" "x"
wait_until_gone "Press any key to return to the menu"
wait_for "Choose a menu option (/q to quit):"

# The key wait must have given the terminal back its echo.
tmux -L "$socket" send-keys -t "$session" "/q"
wait_for "Choose a menu option (/q to quit): /q"
tmux -L "$socket" send-keys -t "$session" Enter
wait_for "exit code 0"
echo "passed"
