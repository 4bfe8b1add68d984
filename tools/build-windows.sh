#!/usr/bin/env bash
# Cross-builds Zelto_Korvo.dll for 64-bit Windows, and the Windows test programs, into
# build-windows/ (or $WINDOWS_BUILD_DIR) with Debian's mingw-w64.
#
# GLEW 2.2 is compiled into the DLL from its source: Debian has no mingw GLEW, but Debian's
# source package glew carries the generated src/glew.c. It is fetched with `apt-get source`
# into the build folder, through a private apt configuration that holds a deb-src copy of the
# system's Debian sources; the system's own apt configuration and lists stay untouched, and
# the private one is deleted once the source is unpacked.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)

bash tools/install-deps.sh

fetch_glew_source() {
    local deps="$build/_deps"
    local found
    found=$(ls -d "$deps"/glew-2.2.*/ 2>/dev/null | head -n 1 || true)
    if [[ -n "$found" && -f "$found/src/glew.c" ]]; then
        glew_dir=${found%/}
        return
    fi
    local apt_dir="$deps/apt"
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            > "$apt_dir/deb-src.sources"
        list="$apt_dir/deb-src.sources"
    else
        sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list > "$apt_dir/deb-src.list"
        list="$apt_dir/deb-src.list"
    fi
    local options=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
                   -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
    apt-get "${options[@]}" update
    (cd "$deps" && apt-get "${options[@]}" source glew)
    rm -rf "$apt_dir" "$deps"/glew_*
    found=$(ls -d "$deps"/glew-2.2.*/ 2>/dev/null | head -n 1 || true)
    if [[ -z "$found" || ! -f "$found/src/glew.c" ]]; then
        echo "build-windows: the glew source package has no GLEW 2.2 src/glew.c" >&2
        exit 1
    fi
    glew_dir=${found%/}
}

glew_dir=
fetch_glew_source

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DZELTO_WERROR=ON \
    -DZELTO_GLEW_SOURCE_DIR="$glew_dir" \
    -DZELTO_GTEST_SOURCE_DIR=/usr/src/googletest \
    -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64
cmake --build "$build" -j"${JOBS:-$(nproc)}"
echo "build-windows: $build/Zelto_Korvo.dll (stripped; symbols in Zelto_Korvo.dll.debug)"
