#!/usr/bin/env bash
# The two Debian packages as `./run package` makes them, built by cpack from the built tree into a
# throw-away folder: their names, versions and dependencies (dpkg-deb --info), which files each
# holds (dpkg-deb --contents), and an unpacked root in which pkg-config finds the library.
#   check_debian_packages.sh <build tree>
set -euo pipefail
build=$(realpath "$1")
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work" >/dev/null) || fail "cpack failed"
version=$(awk -F'"' '/^set\(CPACK_PACKAGE_VERSION / { print $2 }' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
runtime=$work/lumobusiness63_${version}-1_${arch}.deb
dev=$work/lumobusiness63-dev_${version}-1_${arch}.deb
[ -f "$runtime" ] && [ -f "$dev" ] || fail "expected the two packages, found: $(ls "$work")"

field() { dpkg-deb --field "$1" "$2"; }
has() { grep -q -- "$2" <<<"$1" || fail "$3"; }

# ---- control fields -----------------------------------------------------------------------------
[ "$(field "$runtime" Package)" = lumobusiness63 ] || fail "run-time package name"
[ "$(field "$dev" Package)" = lumobusiness63-dev ] || fail "development package name"
[ "$(field "$runtime" Version)" = "${version}-1" ] || fail "run-time version $(field "$runtime" Version)"
depends=$(field "$runtime" Depends)
echo "run time depends: $depends"
# Computed by dpkg-shlibdeps from the binaries, plus what is loaded by name.
for package in libc6 libstdc++6 libqt6widgets6 libqt6multimedia6 libsqlite3-0 libodbc2 libxlsxwriter qt6-qpa-plugins; do
  has "$depends" "\b$package" "the run-time package does not depend on $package"
done
dev_depends=$(field "$dev" Depends)
echo "development depends: $dev_depends"
has "$dev_depends" "lumobusiness63 (= ${version}-1)" "the development package does not need its run time"
has "$dev_depends" "qt6-base-dev" "the development package does not need Qt's headers"
dpkg-deb --info "$runtime" shlibs | grep -qx "libLumoBusiness63 1 lumobusiness63 (>= ${version}-1)" ||
  fail "the run-time package has no shlibs entry for the library"

# ---- contents -------------------------------------------------------------------------------
files() { dpkg-deb --contents "$1" | awk '{ print $6 }' | sed 's|^\./|/|'; }
runtime_files=$(files "$runtime")
dev_files=$(files "$dev")
for f in /usr/lib/libLumoBusiness63.so.${version} /usr/lib/libLumoBusiness63.so.1 \
         /usr/lib/components/LumoBoxRules.Validate.so /usr/lib/lumo_sqlite.so /usr/bin/osql /usr/bin/lumo-demo-db /usr/bin/lumo-demo; do
  grep -qx -- "$f" <<<"$runtime_files" || fail "the run-time package lacks $f"
done
for f in /usr/include/LumoBusiness63/Business.h /usr/include/LumoBusiness63/IBox.h /usr/lib/libLumoBusiness63.so \
         /usr/lib/cmake/LumoBusiness63/LumoBusiness63Config.cmake \
         /usr/lib/cmake/LumoBusiness63/LumoBusiness63ConfigVersion.cmake \
         /usr/lib/cmake/LumoBusiness63/LumoBusiness63Targets.cmake /usr/lib/pkgconfig/lumobusiness63.pc; do
  grep -qx -- "$f" <<<"$dev_files" || fail "the development package lacks $f"
done
if grep -E '^/usr/include/|/cmake/|/pkgconfig/|^/usr/lib/libLumoBusiness63\.so$' <<<"$runtime_files"; then
  fail "development files in the run-time package"
fi
if grep -E '^/usr/bin/|\.so\.' <<<"$dev_files"; then fail "run-time files in the development package"; fi
# Stripped: debug information stays in the build tree.
dpkg-deb -x "$runtime" "$work/root"
file "$work/root/usr/lib/libLumoBusiness63.so.${version}" | grep -q ', stripped' || fail "the library is not stripped"

# ---- an unpacked root ---------------------------------------------------------------------------
dpkg-deb -x "$dev" "$work/root"
[ "$(PKG_CONFIG_PATH=$work/root/usr/lib/pkgconfig pkg-config --modversion lumobusiness63)" = "$version" ] ||
  fail "pkg-config does not find the unpacked library"
[ "$(realpath "$(PKG_CONFIG_PATH=$work/root/usr/lib/pkgconfig pkg-config --variable=includedir lumobusiness63)")" = \
  "$work/root/usr/include" ] || fail "the unpacked pkg-config file names another include folder"
echo "PASS"
