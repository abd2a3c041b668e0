# Shared by scripts/test-windows and scripts/package: the prefix scripts/windows-toolchain makes, the
# cross build of the program in build-windows/ against it, and the DLLs and Qt plugins a program
# needs beside it. Sourced after common.sh, not run.

WINDOWS_TARGET=x86_64-w64-mingw32
WINDOWS_COMPILER=$WINDOWS_TARGET-g++-posix
# Qt, SQLite, libmdb, libpq and OpenSSL built for Windows by scripts/windows-toolchain (reused as it is when its
# record matches). The ready copy in ../shared seeds it when its record matches too, and the
# mdbtools tarball there stands in for a source package the archive lacks.
WINDOWS_PREFIX="$(windows_default_prefix)"
SHARED="$(shared_folder || echo "$ROOT/../shared")"
READY_PREFIX="$SHARED/toolchains/qt$WINDOWS_QT_VERSION-mingw-w64-x86_64.tar.xz"
MDBTOOLS_TARBALL="$SHARED/third_party/mdbtools-1.0.1.tar.gz"

# The Qt plugins the program loads at run time (no program imports them, so no import table names
# them): the windows platform, the SQLite and PostgreSQL drivers, the .ico pictures of the map and
# the native style. The tests also need the offscreen platform.
WINDOWS_PLUGINS=(platforms/qwindows sqldrivers/qsqlite sqldrivers/qsqlpsql imageformats/qico
    styles/qwindowsvistastyle)

# Makes or reuses the prefix. Fails (without ending the script) when it cannot be had.
ensure_windows_prefix() {
    local args=(--prefix "$WINDOWS_PREFIX")
    [ -f "$MDBTOOLS_TARBALL" ] && args+=(--mdbtools-tarball "$MDBTOOLS_TARBALL")
    [ -f "$READY_PREFIX" ] && args+=(--seed "$READY_PREFIX")
    "$ROOT/scripts/windows-toolchain" "${args[@]}" || return
    if [ ! -f "$WINDOWS_PREFIX/toolchain-mingw64.cmake" ]; then
        echo "$WINDOWS_PREFIX has no toolchain-mingw64.cmake"
        return 1
    fi
}

# build_windows [TARGET...]: configures build-windows/ and builds the given targets, by default all.
# CLASSROOM_WERROR (default ON) makes every warning an error, as in scripts/test.
build_windows() {
    local jobs targets=()
    jobs="$(nproc 2>/dev/null || echo 2)"
    [ $# -gt 0 ] && targets=(--target "$@")
    PKG_CONFIG_LIBDIR="$WINDOWS_PREFIX/mdbtools/lib/pkgconfig" cmake -S "$ROOT" -B "$WINDOWS_BUILD_DIR" \
        -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLASSROOM_WERROR="${CLASSROOM_WERROR:-ON}" \
        -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_PREFIX/toolchain-mingw64.cmake" \
        -DCMAKE_PREFIX_PATH="$WINDOWS_PREFIX" -DQT_HOST_PATH=/usr -DCLASSROOM_BENCH=OFF \
        -DCLASSROOM_SHARED_DIR="$SHARED"
    cmake --build "$WINDOWS_BUILD_DIR" --parallel "$jobs" "${targets[@]}"
}

# The folders the DLLs of the prefix and of the compiler's runtime are in, one a line: those the
# toolchain file lists in CLASSROOM_MINGW_DLL_DIRS.
windows_dll_folders() {
    echo "$WINDOWS_PREFIX/bin"
    echo "$WINDOWS_PREFIX/mdbtools/bin"
    echo "$WINDOWS_PREFIX/postgresql/bin"
    echo "$WINDOWS_PREFIX/openssl/bin"
    dirname "$("$WINDOWS_COMPILER" -print-file-name=libstdc++-6.dll)"
    dirname "$("$WINDOWS_COMPILER" -print-file-name=libwinpthread-1.dll)"
}

# The DLLs every program of the build may need beside it, as paths: Qt's, SQLite's, libmdb's,
# libpq's and OpenSSL's (for the PostgreSQL driver) and the compiler's runtime (scripts/test-windows
# adds Qt6Test).
windows_runtime_dlls() {
    printf '%s\n' "$WINDOWS_PREFIX"/bin/{Qt6Core,Qt6Gui,Qt6Widgets,Qt6Sql,Qt6PrintSupport,sqlite3}.dll
    echo "$WINDOWS_PREFIX/mdbtools/bin/libmdb-3.dll"
    echo "$WINDOWS_PREFIX/postgresql/bin/libpq.dll"
    printf '%s\n' "$WINDOWS_PREFIX"/openssl/bin/{libssl,libcrypto}-3-x64.dll
    "$WINDOWS_COMPILER" -print-file-name=libstdc++-6.dll
    "$WINDOWS_COMPILER" -print-file-name=libgcc_s_seh-1.dll
    "$WINDOWS_COMPILER" -print-file-name=libwinpthread-1.dll
}

# windows_imports FILE: the DLLs a program or DLL imports, as its import table names them, one a
# line.
windows_imports() {
    "$WINDOWS_TARGET-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}
