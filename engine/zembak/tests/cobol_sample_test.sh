#!/usr/bin/env bash
# End-to-end test of ZEMBAK from COBOL: compiles the sample program with
# cobc, runs it in a scratch directory with ZEMBAK.so on COB_LIBRARY_PATH,
# compares what it displays and checks that no work file is left behind.
#   cobol_sample_test.sh COBC SOURCE LIBRARY_DIR EXPECTED_OUTPUT
set -euo pipefail
cobc=$1 source=$2 library_dir=$3 expected=$4
command -v "$cobc" >/dev/null || { echo "cobc not found"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cobc" -x -o "$work/zemsamp" "$source"
cd "$work"
status=0
COB_LIBRARY_PATH="$library_dir" ./zemsamp >output.txt 2>errors.txt || status=$?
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
