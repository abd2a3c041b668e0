# Shared by every script of scripts/: the folders of the builds, Wine, the files of the data folder;
# install what is missing, then configure and build; list what the tests skipped.
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$ROOT/build"
# The cross build for Windows (scripts/windows-common.sh), where scripts/test-windows and
# scripts/test-windows-package also keep their Wine prefixes and logs.
WINDOWS_BUILD_DIR="$ROOT/build-windows"

# Wine as the Windows scripts run it: the 64-bit loader (it starts through wine64-preloader) and
# the server of a prefix.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

# What the program makes in its data folder at its first start: the database and the four pictures
# of the map.
DATA_FOLDER_FILES=(lsm.mdb pc04.ico broken01.ico maintain01.ico print.bmp)

# Debian 12 packages the build and the tests need.
PACKAGES=(
    g++ cmake ninja-build
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
    fonts-arphic-uming fonts-liberation2
    mdbtools-dev pkg-config
    mdbtools
    libsqlite3-dev
    clang libclang-rt-14-dev libbenchmark-dev
    clang-format
    poppler-utils
    postgresql-15 libqt6sql6-psql libpq-dev
)

# What scripts/test-windows and the Windows zip of scripts/package need: the host's Qt tools, the
# MinGW-w64 cross compilers (posix threads), Wine with its preloader (without it a process start now
# and then fails with "Internal error" where the address space it needs is taken), the fonts the
# offscreen platform draws with, and rsvg-convert, which renders the programs' icon.
WINDOWS_PACKAGES=(
    cmake ninja-build pkg-config xz-utils qt6-base-dev qt6-base-dev-tools
    mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    wine wine64 wine64-preloader
    fonts-arphic-uming fonts-liberation2
    librsvg2-bin
)

# The project's shared folder (test fixtures, the mdbtools tarball, the ready Windows prefix): the
# one CLASSROOM_SHARED names, else "shared" beside this checkout, else "shared" beside the checkout
# this one was cloned from when that is a folder on this machine. Prints its path; fails when none
# is there.
shared_folder() {
    local origin="" candidate
    origin="$(git -C "$ROOT" config --get remote.origin.url 2>/dev/null || true)"
    origin="${origin#file://}"
    case "$origin" in
    /*) origin="$origin/../shared" ;;
    *) origin="" ;;
    esac
    for candidate in "${CLASSROOM_SHARED:-}" "$ROOT/../shared" "$origin"; do
        if [ -n "$candidate" ] && [ -d "$candidate" ]; then
            (cd "$candidate" && pwd)
            return 0
        fi
    done
    return 1
}

# The Qt that scripts/windows-toolchain builds for Windows, the version of its recipe (raise it
# whenever a change to the script's steps changes what lands in the prefix), and where it keeps
# that prefix unless CLASSROOM_MINGW_PREFIX says otherwise. Each recipe has a folder of its own,
# so that checkouts of older and newer sources on one machine never rebuild each other's.
WINDOWS_QT_VERSION=6.4.2
WINDOWS_TOOLCHAIN_RECIPE=3
windows_default_prefix() {
    local name="qt$WINDOWS_QT_VERSION-x86_64-r$WINDOWS_TOOLCHAIN_RECIPE"
    if [ -n "${CLASSROOM_MINGW_PREFIX:-}" ]; then
        echo "$CLASSROOM_MINGW_PREFIX"
    elif [ "$(id -u)" -eq 0 ]; then
        echo "/opt/classroom-assets-mingw/$name"
    else
        echo "${XDG_CACHE_HOME:-$HOME/.cache}/classroom-assets/mingw/$name"
    fi
}

# project_version BUILD_DIR: the version project() gives in CMakeLists.txt, as CMake read it when it
# configured that build (the .deb's version comes from the same place, through CPack).
project_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# install_missing_packages [PACKAGE...]: the given packages, by default PACKAGES.
install_missing_packages() {
    local wanted=("${PACKAGES[@]}")
    [ $# -gt 0 ] && wanted=("$@")
    if [ ! -r /etc/debian_version ] || ! command -v dpkg-query >/dev/null 2>&1; then
        echo "This is not a Debian system, so nothing is installed for you."
        if [ $# -gt 0 ]; then
            echo "Please install what Debian calls: $*"
            echo "Then run this script again."
            exit 1
        fi
        echo "Please install: a C++20 compiler, CMake 3.21 or later, Ninja, Qt 6.4 or later"
        echo "(Core, Gui, Widgets, Sql with its SQLite driver, Test), libmdb from mdbtools with"
        echo "pkg-config, a Ming-style CJK font (for instance AR PL UMing TW), Liberation Serif, and"
        echo "clang-format 14 for the layout check of scripts/test, and the PostgreSQL 15 server"
        echo "(initdb and postgres, without a cluster of its own running) with Qt's PostgreSQL driver"
        echo "for the tests that start a server."
        echo "Then run this script again."
        exit 1
    fi
    install_debian_packages "${wanted[@]}"
}

# install_debian_packages PACKAGE...: installs those not installed yet, as root or through sudo.
install_debian_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "Not root and no sudo: please install these packages: ${missing[*]}"
        exit 1
    fi
    for p in "${missing[@]}"; do
        case "$p" in postgresql-*) without_postgresql_main_cluster ;; esac
    done
    export DEBIAN_FRONTEND=noninteractive
    apt_get update -q
    apt_get install -y -q --no-install-recommends "${missing[@]}"
}

# The tests start PostgreSQL servers of their own (tests/support/PostgresServer), each in a
# temporary folder on a port of its own. Debian's server package would otherwise create a cluster
# "main" at its install and start it as a system service listening on port 5432: a file in the
# folder that postgresql-common's createcluster.conf includes says not to. It is no file of any
# package, so it survives upgrades and makes no conffile question; a cluster made before it (on a
# machine where the server was already installed) is left as it is, and no test uses it.
without_postgresql_main_cluster() {
    local conf=/etc/postgresql-common/createcluster.d/classroom-assets.conf
    [ -f "$conf" ] && return 0
    as_root mkdir -p "$(dirname "$conf")"
    printf '%s\n' "# The classroom-assets tests start servers of their own: no cluster at the install." \
        "create_main_cluster = false" | as_root tee "$conf" >/dev/null
}

# apt_get ARGUMENT...: apt-get as root; where another apt-get or dpkg on the machine holds its
# lock, waits for it (up to about 10 minutes) instead of failing at once.
apt_get() {
    local try errors status
    errors="$(mktemp)"
    for try in $(seq 1 40); do
        status=0
        as_root apt-get -o DPkg::Lock::Timeout=600 "$@" 2> >(tee "$errors" >&2) || status=$?
        wait "$!" 2>/dev/null || true # for tee
        if [ "$status" -eq 0 ] || ! grep -q "Could not get lock" "$errors"; then
            rm -f "$errors"
            return "$status"
        fi
        [ "$try" -eq 1 ] && echo "Another apt-get or dpkg holds its lock; waiting for it."
        sleep 15
    done
    rm -f "$errors"
    return 1
}

# as_root COMMAND...: runs it as root, through sudo when this is not root.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# The build CI judges: every warning of the strict set is an error here.
configure_project() {
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLASSROOM_WERROR=ON \
        -DCLASSROOM_SHARED_DIR="$(shared_folder || echo "$ROOT/../shared")"
}

build_project() {
    local jobs
    jobs="$(nproc 2>/dev/null || echo 2)"
    configure_project
    cmake --build "$BUILD_DIR" --parallel "$jobs"
}

# print_skips LOG...: what the test programs skipped inside them, and why, from their output in the
# logs (QtTest's lines "SKIP   : Class::function(row) reason"): each function and reason once, with
# the row when one row skipped, else how many did.
print_skips() {
    echo "Skipped inside the test programs, with their reasons:"
    { grep -a -h '^SKIP' "$@" 2>/dev/null || true; } | tr -d '\r' | awk '
        {
            sub(/^SKIP *: */, "")
            opening = index($0, "(")
            rest = substr($0, opening + 1)
            closing = index(rest, ") ")
            if (opening == 0 || closing == 0) {
                name = $0; row = ""; why = ""
            } else {
                name = substr($0, 1, opening - 1)
                row = substr(rest, 1, closing - 1)
                why = substr(rest, closing + 2)
            }
            key = name SUBSEP why
            if (!(key in count)) {
                order[++keys] = key
                function_of[key] = name; reason[key] = why; first_row[key] = row
            }
            count[key]++
        }
        END {
            for (i = 1; i <= keys; i++) {
                key = order[i]
                if (count[key] == 1)
                    printf "  %s(%s): %s\n", function_of[key], first_row[key], reason[key]
                else
                    printf "  %s, %d rows: %s\n", function_of[key], count[key], reason[key]
            }
            if (keys == 0)
                print "  none"
        }'
}

# Every C++ source and header must be as .clang-format lays it out. Lists the files that drift and
# fails; `clang-format -i FILE` mends one. The tracked files when this is a git checkout, else
# everything under the source folders.
check_formatting() {
    local files=() drifting=() f
    if ! command -v clang-format >/dev/null 2>&1; then
        echo "clang-format is missing: it checks the layout of the sources."
        return 1
    fi
    if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        mapfile -d '' files < <(git -C "$ROOT" ls-files -z -- '*.cpp' '*.h')
    else
        mapfile -d '' files < <(cd "$ROOT" && find src tests bench fuzz assets -type f \
            \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null)
    fi
    for f in "${files[@]}"; do
        [ -f "$ROOT/$f" ] || continue # deleted in the work tree, not yet committed
        if ! (cd "$ROOT" && clang-format --dry-run -Werror "$f" >/dev/null 2>&1); then
            drifting+=("$f")
        fi
    done
    if [ ${#drifting[@]} -ne 0 ]; then
        echo "These files are not formatted as .clang-format says ($(clang-format --version)):"
        printf '  %s\n' "${drifting[@]}"
        echo "Run clang-format -i on them."
        return 1
    fi
    echo "Formatting: ${#files[@]} files as .clang-format says"
}

# The second build of scripts/test: everything under AddressSanitizer and
# UndefinedBehaviorSanitizer, to run the whole suite again.
ASAN_BUILD_DIR="$ROOT/build-asan"
# The libFuzzer targets, built with clang.
FUZZ_BUILD_DIR="$ROOT/build-fuzz"

build_sanitized() {
    local jobs
    jobs="$(nproc 2>/dev/null || echo 2)"
    # Three times the time limit of each test (CLASSROOM_TEST_TIMEOUT, 300 s by default): the
    # sanitizers make the programs that much slower.
    cmake -S "$ROOT" -B "$ASAN_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCLASSROOM_SHARED_DIR="$(shared_folder || echo "$ROOT/../shared")" \
        -DCLASSROOM_SANITIZE=ON -DCLASSROOM_BENCH=OFF -DCLASSROOM_TEST_TIMEOUT=900
    cmake --build "$ASAN_BUILD_DIR" --parallel "$jobs"
}

# Every sanitizer report fails the run, leaks included: the suite runs with no suppression.
sanitizer_environment() {
    export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
}

FUZZERS=(fuzz_number_reading fuzz_date_reading fuzz_field_conversion)

build_fuzzers() {
    local jobs
    jobs="$(nproc 2>/dev/null || echo 2)"
    cmake -S "$ROOT" -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DCLASSROOM_FUZZ=ON -DBUILD_TESTING=OFF -DCLASSROOM_BENCH=OFF
    cmake --build "$FUZZ_BUILD_DIR" --parallel "$jobs" --target "${FUZZERS[@]}"
}

# run_fuzzers SECONDS: each target for that long, from the seeds in fuzz/corpus/ (which stay as
# they are: what the run finds goes to a temporary corpus). A failing input is kept in
# build-fuzz/artifacts/.
run_fuzzers() {
    local seconds="$1" work name
    work="$(mktemp -d)"
    mkdir -p "$FUZZ_BUILD_DIR/artifacts"
    for name in "${FUZZERS[@]}"; do
        local seeds="$ROOT/fuzz/corpus/${name#fuzz_}"
        mkdir -p "$work/$name"
        echo "Fuzzing ${name#fuzz_} for ${seconds} s"
        "$FUZZ_BUILD_DIR/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
            -print_final_stats=1 -artifact_prefix="$FUZZ_BUILD_DIR/artifacts/$name-" \
            "$work/$name" "$seeds" 2>"$work/$name.log" ||
            { tail -n 60 "$work/$name.log"; rm -rf "$work"; return 1; }
        grep -E "^stat::number_of_executed_units" "$work/$name.log" | sed "s/^/  /" || true
    done
    rm -rf "$work"
}
