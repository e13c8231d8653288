#!/bin/sh
# Rewrites the golden files from the current build after an intended change of output:
#   tests/data/golden/regenerate.sh [build-dir]
# then review `git diff --stat tests/data/golden` before committing them.
set -e
build=${1:-build}
VORLAX_REGENERATE_GOLDEN=1 "$build/vorlax_tests" --gtest_filter='Golden.*'
