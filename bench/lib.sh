# Shared by bench/run's sections.
# shellcheck shell=bash
# BENCH_ROOT, BENCH_QUICK and BENCH_REPEATS are set by bench/run.

BENCH_WORK=$(mktemp -d)
trap 'rm -rf "$BENCH_WORK"' EXIT

# The helpers and the program: the given build folder, or a Release build of our own.
bench_prepare() {
    if [ -n "${BENCH_BUILD:-}" ]; then
        BENCH_BIN=$(realpath "$BENCH_BUILD")
    else
        BENCH_BIN=$BENCH_ROOT/build/bench
        echo "Building the helpers and the program (Release) in build/bench ..." >&2
        cmake -S "$BENCH_ROOT" -B "$BENCH_BIN" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMURELLO_TESTS=OFF >/dev/null
        cmake --build "$BENCH_BIN" -j "$(bench_jobs)" --target gravlet_convert gravlet_floor prepare_layout spanned_composite \
            folder_walk qt_floor root_change murello >/dev/null
    fi
    # Generated inputs are kept between runs (the big ones take a while to make); quick ones are not.
    if [ "$BENCH_QUICK" = 1 ]; then
        BENCH_INPUTS=$BENCH_WORK/inputs
    else
        BENCH_INPUTS=$BENCH_BIN/bench-inputs
    fi
    mkdir -p "$BENCH_INPUTS"
}

bench_jobs() {
    local n
    n=$(nproc)
    echo $((n < 4 ? n : 4))
}

bench_machine() {
    echo "Machine: $(nproc --all) cores, this run on $(nproc) ($(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)), load" \
        "$(cut -d' ' -f1-3 /proc/loadavg) at the start, $(date -u +%Y-%m-%d); $BENCH_REPEATS repeat(s)," \
        "medians; /usr/bin/time resolves 10 ms."
}

bench_have() { command -v "$1" >/dev/null 2>&1; }

# bench_input NAME CMD... : makes $BENCH_INPUTS/NAME with CMD (given the path as its last argument) unless
# it is there; prints the path.
bench_input() {
    local name=$1 path=$BENCH_INPUTS/$1
    shift
    if [ ! -s "$path" ]; then
        echo "Generating $name ..." >&2
        "$@" "$path.tmp.${name##*.}" >&2
        mv "$path.tmp.${name##*.}" "$path"
    fi
    echo "$path"
}

# bench_fit W H BOXW BOXH -> "w h" fitted as the rotator does
bench_fit() {
    awk -v w="$1" -v h="$2" -v bw="$3" -v bh="$4" 'BEGIN{wr=w/bw; hr=h/bh; s=wr>hr?wr:hr; printf "%d %d", w/s, h/s}'
}

# bench_measure CMD... -> "median_ms peak_kb", or "fail fail" when a run fails
bench_measure() {
    local times=() rss=() i t m
    for ((i = 0; i < BENCH_REPEATS; i++)); do
        /usr/bin/time -f "%e %M" -o "$BENCH_WORK/time" "$@" >/dev/null 2>&1 || { echo "fail fail"; return; }
        read -r t m <"$BENCH_WORK/time"
        times+=("$t"); rss+=("$m")
    done
    echo "$(bench_median "${times[@]}" | awk '{print $1 * 1000}') $(bench_median "${rss[@]}")"
}

bench_median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
bench_mb() { awk -v k="$1" 'BEGIN{printf "%.1f", k / 1024}'; }
bench_ratio() { awk -v a="$1" -v b="$2" 'BEGIN{if (b > 0) printf "%.2f", a / b; else print "-"}'; }
