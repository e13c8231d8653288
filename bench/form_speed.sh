#!/usr/bin/env bash
# Times the render of a song played from its form against the same song typed out flat:
# two four-bar sections (four strikes a bar) played in turn until the piece has N bars.
# Prints the best of three processor times of each and their ratio per bar; each time is
# that of ten renders in a row, divided by ten, as one render of 0.1 s is only ten ticks
# of the clock that times it.
#
#   [VORLAX_EXE=path] bench/form_speed.sh [bars]      (default: 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${VORLAX_EXE:-build/vorlax}
[ -x "$exe" ] || { echo "$exe is missing: build first" >&2; exit 1; }
bars=${1:-100000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v bars="$bars" 'BEGIN {
    r = "$ . . . | . . . | . . . | . . . "; ruler = r r r r;
    b = "+#######+#######+#######+#######"; notes = b b b b;
    a = "C, Am, F, G, C, Am, F, G, C, Am, F, G, C, Am, F, G";
    c = "Dm, G, C, Am, Dm, G, C, Am, Dm, G, C, Am, Dm, G, C, Am";
    printf "Form:"; for (i = 0; i < bars / 4; i++) printf (i % 2 ? " B" : " A"); print "";
    print ""; print "[A]"; print ruler; print notes; print a;
    print ""; print "[B]"; print ruler; print notes; print c;
    for (i = 0; i < bars / 4; i++) {
        print ruler > "'"$work"'/flat.txt"; print notes > "'"$work"'/flat.txt";
        print (i % 2 ? c : a) > "'"$work"'/flat.txt";
    }
}' >"$work/form.txt"

repeats=10
# The best of three: processor time (user + system), which a machine shared with other
# work disturbs far less than wall time; wall time beside it. Each of the three is ten
# renders: the time of one is that divided by ten.
best() {
    local file=$1 out=$2 fastest= wall=
    for _ in 1 2 3; do
        /usr/bin/time -f "%U %S %e" -o "$work/time" \
            sh -c 'for _ in $(seq "$1"); do "$2" "$3" "$4" -o >/dev/null; done' sh \
            "$repeats" "$exe" "$file" "$out"
        read -r user system elapsed <"$work/time"
        local took
        took=$(echo "scale=4; ($user + $system) / $repeats" | bc)
        elapsed=$(echo "scale=4; $elapsed / $repeats" | bc)
        if [ -z "$fastest" ] || [ "$(echo "$took < $fastest" | bc)" = 1 ]; then
            fastest=$took
            wall=$elapsed
        fi
    done
    echo "$fastest $wall"
}

read -r form formWall < <(best "$work/form.txt" "$work/form.mid")
read -r flat flatWall < <(best "$work/flat.txt" "$work/flat.mid")
cmp -s "$work/form.mid" "$work/flat.mid" || { echo "the two renders differ" >&2; exit 1; }
printf 'bars %d  form %.3f s (wall %.3f)  flat %.3f s (wall %.3f)  form/flat %.2f\n' "$bars" \
    "$form" "$formWall" "$flat" "$flatWall" "$(echo "$form / $flat" | bc -l)"
