#!/usr/bin/env bash
# What a host developer gets from `cmake --install`: the built tree goes into a throw-away prefix,
# examples/minimal-host is built against that prefix alone and run offscreen with its scripted
# operator, and a program is built from every public header with pkg-config's flags only.
#   install_and_build_host.sh <build tree> <source tree>
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

# ---- what was installed ------------------------------------------------------------------------
lib=$(find "$prefix" -name 'libLumoBusiness63.so.*.*.*' -type f)
[ -n "$lib" ] || fail "no versioned shared library installed"
libdir=$(dirname "$lib")
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libLumoBusiness63.so.1 ] || fail "SONAME is '$soname'"
[ -L "$libdir/libLumoBusiness63.so.1" ] && [ -L "$libdir/libLumoBusiness63.so" ] ||
  fail "the SONAME and development links are missing"
[ -f "$libdir/components/LumoBoxRules.Validate.so" ] || fail "the rule component is not installed"
[ -f "$libdir/lumo_sqlite.so" ] || fail "the SQLite extension is not installed beside the library"
for tool in osql lumo-demo-db lumo-demo; do
  [ -x "$prefix/bin/$tool" ] || fail "$tool is not installed"
done
# The installed demo host finds the installed library.
QT_QPA_PLATFORM=offscreen "$prefix/bin/lumo-demo" --list-scenarios >/dev/null || fail "the installed demo host does not start"
# Exactly the headers of include/, nothing from src/.
diff <(cd "$source/include" && find . -name '*.h' | sort) \
     <(cd "$prefix/include" && find . -type f | sort) || fail "installed headers differ from include/"
# The text files name no folder of the source or build tree.
if grep -rlI -e "$source" -e "$build" "$prefix"; then fail "installed files point into the build"; fi

# ---- the example host, built against the prefix alone ---------------------------------------
cmake -S "$source/examples/minimal-host" -B "$work/example" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null || fail "find_package failed"
grep -qx "LumoBusiness63_DIR:PATH=$libdir/cmake/LumoBusiness63" "$work/example/CMakeCache.txt" ||
  fail "the package was not found in the prefix: $(grep LumoBusiness63_DIR "$work/example/CMakeCache.txt")"
cmake --build "$work/example" >"$work/example.log" 2>&1 || { cat "$work/example.log"; fail "the example host does not build"; }
# Read whole first: grep -q stops at its match, and ldd writing on would fail the pipe.
loads=$(ldd "$work/example/minimal-host")
grep -q "libLumoBusiness63.so.1 => $libdir/" <<<"$loads" ||
  fail "the host does not load the installed library: $(grep Lumo <<<"$loads")"

"$prefix/bin/lumo-demo-db" create "$work/data" Shop >/dev/null
out=$work/host.out
QT_QPA_PLATFORM=offscreen timeout 120 "$work/example/minimal-host" --scripted "$work/data" Shop >"$out" ||
  { cat "$out"; fail "the example host failed"; }
cat "$out"
# The printed label *B-0001* reaches the register's B0001 through the installed rule component;
# the host's callback refuses the box's G003 line and prices the others.
expect() { grep -qx -- "$1" "$out" || fail "expected the line: $1"; }
expect "box window: tag amount 2,990.00"
expect "box line: B0001 G001 01 0 6"
expect "box line: B0001 G001 02 0 4"
[ "$(grep -c '^box line:' "$out")" -eq 2 ] || fail "expected exactly two box lines"
expect "stock window: G001, [1-9][0-9]* lines"
if grep -q '^message:' "$out"; then fail "the library showed a message"; fi

# ---- pkg-config ---------------------------------------------------------------------------------
export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs lumobusiness63) || fail "pkg-config does not know lumobusiness63"
echo "pkg-config: $flags"
[ "$(realpath "$(pkg-config --variable=includedir lumobusiness63)")" = "$prefix/include" ] ||
  fail "pkg-config's include folder is not the prefix's"
{
  (cd "$prefix/include" && find LumoBusiness63 -name '*.h' | sort | sed 's/.*/#include <&>/')
  cat <<'CPP'
int main() {
    // A value quoted by the library itself: the program really links against it.
    return LumoBusiness63::SqlText("it's") == "it''s" ? 0 : 1;
}
CPP
} >"$work/every_header.cpp"
# shellcheck disable=SC2086
g++ -std=c++20 "$work/every_header.cpp" -o "$work/every_header" $flags \
  -Wl,-rpath,"$(pkg-config --variable=libdir lumobusiness63)" || fail "the public headers do not build"
"$work/every_header" || fail "the program built with pkg-config's flags failed"
echo "PASS"
