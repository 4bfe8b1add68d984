#!/usr/bin/env bash
# Every shader of the ISF corpus goes through zelto_isf (a folder conversion); the corpus table
# of docs/isf.md must be what tools/zelto_isf/corpus_table.py makes of the summary, and every
# shader must have its line.  Usage: corpus_test.sh ZELTO_ISF CORPUS_DIR SHARED_CORPUS_DIR DOC
# The corpus is the environment variable ZELTO_ISF_CORPUS_DIR as the test runs, else CORPUS_DIR
# (the CMake cache variable), and then it must be there. Without either, it is SHARED_CORPUS_DIR
# (the corpus beside the clone) when that exists, else the test is skipped (exit 77): a clone
# outside our workspace has no corpus.
set -euo pipefail
tool=$1 configured=$2 shared=$3 doc=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
corpus=${ZELTO_ISF_CORPUS_DIR:-$configured}
if [[ -z "$corpus" ]]; then
    if [[ ! -e "$shared" ]]; then
        echo "isf_corpus_test: skipped: no ISF corpus at $shared; set ZELTO_ISF_CORPUS_DIR to convert one"
        exit 77
    fi
    corpus=$shared
fi
if [[ ! -d "$corpus" ]] || ! ls "$corpus"/*.fs >/dev/null 2>&1; then
    echo "isf_corpus_test: no ISF corpus at $corpus (ZELTO_ISF_CORPUS_DIR)" >&2
    exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf 'pretend host module' > "$scratch/host.so"
status=0
"$tool" "$corpus" -o "$scratch/plugins" --format so --host-plugin "$scratch/host.so" > "$scratch/summary.txt" || status=$?
if [[ $status -ne 0 && $status -ne 2 ]]; then
    echo "isf_corpus_test: zelto_isf failed with status $status" >&2
    cat "$scratch/summary.txt" >&2
    exit 1
fi
shaders=$(ls "$corpus"/*.fs | wc -l)
lines=$(grep -cE '^(converted|refused) ' "$scratch/summary.txt" || true)
if [[ $shaders -ne $lines ]]; then
    echo "isf_corpus_test: $shaders shaders but $lines summary lines" >&2
    exit 1
fi
plugins=$(ls "$scratch/plugins" | wc -l)
converted=$(grep -c '^converted ' "$scratch/summary.txt" || true)
if [[ $plugins -ne $converted ]]; then
    echo "isf_corpus_test: $converted converted but $plugins plugins written" >&2
    exit 1
fi
python3 "$root/tools/zelto_isf/corpus_table.py" < "$scratch/summary.txt" > "$scratch/table.md"
sed -n '/<!-- isf-corpus-table:begin -->/,/<!-- isf-corpus-table:end -->/p' "$doc" | sed '1d;$d' > "$scratch/doc_table.md"
if ! diff -u "$scratch/doc_table.md" "$scratch/table.md"; then
    echo "isf_corpus_test: the ISF corpus table of $doc is not what zelto_isf gives now;" >&2
    echo "  regenerate it with tools/zelto_isf/corpus_table.py (docs/isf.md says how)" >&2
    exit 1
fi
echo "isf_corpus_test: $converted of $shaders converted; docs/isf.md table up to date"
grep -E '^converted' "$scratch/summary.txt" | sed -E 's/.* ([0-9]+) ms\)$/\1/' | sort -n | awk '{a[NR]=$1} END {print "conversion ms: median " a[int((NR+1)/2)] ", max " a[NR]}'
