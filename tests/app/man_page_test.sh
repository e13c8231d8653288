#!/usr/bin/env bash
# The manual page renders without warnings. Usage: man_page_test.sh vorlax.1
set -euo pipefail
page=$1
command -v groff >/dev/null || { echo "groff missing: skipped"; exit 77; }
warnings=$(groff -ww -man -z "$page" 2>&1)
if [ -n "$warnings" ]; then
    echo "$warnings"
    exit 1
fi
# Every option the program knows is described.
for option in -o --check --seed --takes --roll --wav --soundfont --score --tracks --channels \
    --analyse --verbose --style -rfg -ar -ac -grm -m -x --song -p -w --help --version; do
    escaped=${option//-/\\\\-}
    grep -q -- "$escaped" "$page" || { echo "not described: $option"; exit 1; }
done
