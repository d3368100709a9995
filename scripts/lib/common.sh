# Shared helpers of the project's scripts. Source it; it changes nothing by itself.

# Debian packages from scripts/packages (one package per line, '#' starts a comment). With no argument
# every list: all that the build, the tests and the demo need. With SET, only the lists SET.txt and
# SET-*.txt ("run": building and running the program; "demo": the headless demo of scripts/run).
murello_packages() {
    local dir
    dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/packages"
    local lists=("$dir"/*.txt)
    [ $# -gt 0 ] && lists=("$dir/$1".txt "$dir/$1"-*.txt)
    sed -e 's/#.*//' "${lists[@]}" 2>/dev/null | tr -s ' \t' '\n' | sed '/^$/d' | sort -u
}

# Installs whatever of the given packages is missing. Idempotent; as root it uses apt-get directly,
# otherwise sudo when it can run without a password, else it names the packages and fails.
murello_install_packages() {
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo=(sudo -n)
        else
            echo "These Debian packages are needed and missing:" >&2
            printf '  %s\n' "${missing[@]}" >&2
            echo "Run this script as root, or install them first:" >&2
            echo "  sudo apt-get install ${missing[*]}" >&2
            return 1
        fi
    fi
    echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Another install may hold the lock: wait for it instead of failing.
    local apt=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600)
    # A package of another architecture (wine32:i386) needs that architecture known to dpkg, and
    # package lists that include it.
    local updated=0 arch
    for p in "${missing[@]}"; do
        case "$p" in
        *:*)
            arch=${p##*:}
            if [ "$arch" != "$(dpkg --print-architecture)" ] &&
                ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
                "${sudo[@]}" dpkg --add-architecture "$arch"
                updated=1
            fi
            ;;
        esac
    done
    if [ "$updated" -eq 1 ]; then
        "${apt[@]}" update
    fi
    # A fresh machine may have no package lists yet; update once, then install.
    if ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
        "${apt[@]}" update
        "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
    fi
}

murello_jobs() {
    nproc 2>/dev/null || echo 2
}

# ctest --preset PRESET [ARGS...], then the tests it skipped, each with its reason (a skipped GoogleTest
# case's message, else the test's last line of output), so that a skip is never hidden behind "100%
# tests passed". Returns ctest's status.
murello_ctest() {
    local preset=$1 out status=0
    shift
    out=$(mktemp)
    ctest --preset "$preset" "$@" | tee "$out" || status=$?
    murello_skip_reasons "build/$preset/Testing/Temporary/LastTest.log" "$out"
    rm -f "$out"
    return "$status"
}

# The skipped tests of a ctest run: their numbers from its summary (OUTPUT), their reasons from its log;
# the tests listed under each reason.
murello_skip_reasons() {
    local log=$1 output=$2 skipped
    skipped=$(sed -n 's/^[[:space:]]*\([0-9]\+\) - .* (Skipped)$/\1/p' "$output")
    [ -n "$skipped" ] || return 0
    echo "Skipped tests ($(wc -w <<<"$skipped")) and why:"
    [ -f "$log" ] || return 0
    awk -v list="$skipped" '
        BEGIN { n = split(list, a, /[[:space:]]+/); for (i = 1; i <= n; i++) want[a[i]] = 1 }
        /^[0-9]+\/[0-9]+ Testing: / {
            split($1, num, "/"); cur = num[1]; name = $0; sub(/^[^:]*: /, "", name)
            inout = 0; reason = ""; last = ""; gmsg = 0; next
        }
        /^Output:$/ { inout = 1; getline; next }
        /^<end of output>$/ {
            if (inout && (cur in want)) {
                sub(/  # GetParam\(\).*/, "", name)
                r = reason != "" ? reason : (last != "" ? last : "(no reason given)")
                if (!(r in names)) order[++reasons] = r
                names[r] = names[r] "\n    " name; count[r]++
            }
            inout = 0; next
        }
        END { for (i = 1; i <= reasons; i++) printf "  %s (%d):%s\n", order[i], count[order[i]], names[order[i]] }
        !inout { next }
        /: Skipped$/ { gmsg = 1; next }
        /^\[  SKIPPED \]/ { gmsg = 0; next }
        gmsg && reason == "" && NF { reason = $0; next }
        /^SKIP: / && reason == "" { reason = substr($0, 7); next }
        NF { last = $0 }
    ' "$log"
}
