# One walk with subfolders over a tree of files that are no pictures (20 to a folder), by its size.
# shellcheck shell=bash

section_walk() {
    local counts=(100 10000 100000) repeats=$((BENCH_REPEATS < 3 ? 3 : BENCH_REPEATS))
    [ "$BENCH_QUICK" = 1 ] && counts=(100) repeats=1
    echo "## One walk over a tree without pictures"
    echo
    echo "| files | folders | user ms | system ms | wall ms |"
    echo "|---:|---:|---:|---:|---:|"
    local n line
    for n in "${counts[@]}"; do
        line=$(TMPDIR=$BENCH_WORK "$BENCH_BIN/bench/folder_walk" "$n" "$repeats")
        # "N files in F folders: one walk U ms user, S ms system, W ms wall (median of R)"
        awk '{print "| " $1 " | " $4 " | " $8 " | " $11 " | " $14 " |"}' <<<"$line"
    done
}
