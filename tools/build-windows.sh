#!/usr/bin/env bash
# Cross-builds Zelto_Korvo.dll for 64-bit Windows, and the Windows test programs, into
# build-windows/ (or $WINDOWS_BUILD_DIR) with Debian's mingw-w64.
#
# GLEW 2.2 is compiled into the DLL from its source: Debian has no mingw GLEW, but Debian's
# source package glew carries the generated src/glew.c. muparser (ISF pass sizes) and glslang
# (zelto_isf.exe's program check) are compiled from their source packages the same way. They
# are fetched with `apt-get source` into the build folder, through a private apt configuration
# that holds a deb-src copy of the system's Debian sources; the system's own apt configuration
# and lists stay untouched, and the private one is deleted once the source is unpacked.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)

bash tools/install-deps.sh

# fetch_debian_source PACKAGE DIR_GLOB CHECK_FILE: unpacks Debian's source package PACKAGE into
# $build/_deps once and sets source_dir to its folder (the one matching DIR_GLOB that holds
# CHECK_FILE).
fetch_debian_source() {
    local package=$1 dir_glob=$2 check_file=$3
    local deps="$build/_deps"
    local found
    found=$(ls -d "$deps"/$dir_glob/ 2>/dev/null | head -n 1 || true)
    if [[ -n "$found" && -f "$found/$check_file" ]]; then
        source_dir=${found%/}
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
    (cd "$deps" && apt-get "${options[@]}" source "$package")
    rm -rf "$apt_dir" "$deps"/"${package}"_*
    found=$(ls -d "$deps"/$dir_glob/ 2>/dev/null | head -n 1 || true)
    if [[ -z "$found" || ! -f "$found/$check_file" ]]; then
        echo "build-windows: the $package source package has no $check_file" >&2
        exit 1
    fi
    source_dir=${found%/}
}

source_dir=
fetch_debian_source glew 'glew-2.2.*' src/glew.c
glew_dir=$source_dir
# muparser for the ISF pass-size expressions, compiled into the ISF-host DLL and zelto_isf.exe.
fetch_debian_source muparser 'muparser-2.*' src/muParser.cpp
muparser_dir=$source_dir
# glslang's GLSL front end for zelto_isf.exe's program check.
fetch_debian_source glslang 'glslang-1*' glslang/MachineIndependent/ShaderLang.cpp
glslang_dir=$source_dir

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DZELTO_WERROR=ON \
    -DZELTO_GLEW_SOURCE_DIR="$glew_dir" \
    -DZELTO_MUPARSER_SOURCE_DIR="$muparser_dir" \
    -DZELTO_GLSLANG_SOURCE_DIR="$glslang_dir" \
    -DZELTO_GTEST_SOURCE_DIR=/usr/src/googletest \
    -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64
cmake --build "$build" -j"${JOBS:-$(nproc)}"
echo "build-windows: $build/Zelto_Korvo.dll (stripped; symbols in Zelto_Korvo.dll.debug)"
