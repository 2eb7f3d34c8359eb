#!/usr/bin/env bash
# End-to-end test of ZEMBAK from COBOL: compiles the sample program with
# cobc, runs it in a scratch directory with ZEMBAK.so on COB_LIBRARY_PATH,
# compares what it displays and checks that no work file is left behind.
#   cobol_sample_test.sh COBC SOURCE LIBRARY_DIR EXPECTED_OUTPUT
# With SANITIZER_PRELOAD set (the sanitizer build), the sample runs with that
# run time preloaded, since the COBOL program itself is not instrumented; the
# COBOL run time's own allocations are not ours to check for leaks.
set -euo pipefail
cobc=$1 source=$2 library_dir=$3 expected=$4
command -v "$cobc" >/dev/null || { echo "cobc not found"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cobc" -x -o "$work/zemsamp" "$source"
cd "$work"
status=0
if [ -n "${SANITIZER_PRELOAD:-}" ]; then
  LD_PRELOAD="$SANITIZER_PRELOAD" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    COB_LIBRARY_PATH="$library_dir" ./zemsamp >output.txt 2>errors.txt || status=$?
else
  COB_LIBRARY_PATH="$library_dir" ./zemsamp >output.txt 2>errors.txt || status=$?
fi
cat errors.txt >&2
if ! diff -u "$expected" output.txt; then
  echo "the sample displayed something else (exit code $status)" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "the sample ended with exit code $status" >&2
  exit 1
fi
leftovers=$(find . -maxdepth 1 -iname 'sw*' | wc -l)
if [ "$leftovers" -ne 0 ]; then
  echo "work files left behind:" >&2
  ls -l >&2
  exit 1
fi
