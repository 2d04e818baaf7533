#!/usr/bin/env bash
# The installed package as a new user meets it: installs the build into a temporary prefix,
# then builds the README's example against it twice, through find_package in a CMake project
# that sets no C++ standard, and through pkg-config, and checks that each program prints what
# the README says it prints.
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
readme="$source_dir/README.md"

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cxx="$(cache CMAKE_CXX_COMPILER)"
generator="$(cache CMAKE_GENERATOR)"
# A sanitizer build installs a library that needs the sanitizer runtimes in the program.
flags=""
if [ "$(cache QUORVANE_SANITIZE)" = "ON" ]; then
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

# The example is the C++ block of the section "Using the library"; what it prints is the
# plain block after it.
mkdir -p "$work/app"
awk '
  /^## / { inside = ($0 == "## Using the library") }
  inside && /^```/ {
    if (block) { block = 0; if (kind == "cpp") kind = "out"; else exit; next }
    block = 1; if ($0 == "```cpp") kind = "cpp"; next
  }
  inside && block && kind == "cpp" { print > "'"$work/app/main.cpp"'" }
  inside && block && kind == "out" { print > "'"$work/expected"'" }
' "$readme"
[ -s "$work/app/main.cpp" ] || { echo "README: no C++ example under 'Using the library'" >&2; exit 1; }
[ -s "$work/expected" ] || { echo "README: no output block after the example" >&2; exit 1; }

check_output() {
  local how="$1" program="$2"
  if ! "$program" >"$work/got"; then
    echo "$how: the example exited with status $?" >&2
    exit 1
  fi
  if ! diff -u "$work/expected" "$work/got"; then
    echo "$how: the example's output differs from the README" >&2
    exit 1
  fi
  echo "$how: builds and prints what the README says"
}

# 1. find_package in a project that states no C++ standard: the package must bring C++20.
cat >"$work/app/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(app LANGUAGES CXX)
find_package(quorvane REQUIRED)
add_executable(app main.cpp)
target_link_libraries(app quorvane::quorvane)
EOF
cmake -S "$work/app" -B "$work/app-build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/configure.log" ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/app-build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
check_output "find_package" "$work/app-build/app"

# 2. pkg-config, with nothing on the command line but what it gives.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig:$(find "$prefix" -type d -name pkgconfig | head -n 1)"
libdir="$(pkg-config --variable=libdir quorvane)"
# shellcheck disable=SC2046,SC2086
"$cxx" $flags "$work/app/main.cpp" -o "$work/app-pc" $(pkg-config --cflags --libs quorvane) \
  -Wl,-rpath,"$libdir"
check_output "pkg-config" "$work/app-pc"
