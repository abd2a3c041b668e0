# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$ROOT/build"

# Debian 12 packages the build and the tests need.
PACKAGES=(
    g++ cmake ninja-build
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
    fonts-arphic-uming fonts-liberation2
    mdbtools-dev pkg-config
    libsqlite3-dev
    clang libclang-rt-14-dev libbenchmark-dev
)

install_missing_packages() {
    if [ ! -r /etc/debian_version ] || ! command -v dpkg-query >/dev/null 2>&1; then
        echo "This is not a Debian system, so nothing is installed for you."
        echo "Please install: a C++20 compiler, CMake 3.21 or later, Ninja, Qt 6.4 or later"
        echo "(Core, Gui, Widgets, Sql with its SQLite driver, Test), libmdb from mdbtools with"
        echo "pkg-config, a Ming-style CJK font (for instance AR PL UMing TW) and Liberation Serif."
        echo "Then run this script again."
        exit 1
    fi
    local missing=()
    local p
    for p in "${PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "Not root and no sudo: please install these packages: ${missing[*]}"
            exit 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_project() {
    local jobs
    jobs="$(nproc 2>/dev/null || echo 2)"
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$BUILD_DIR" --parallel "$jobs"
}
