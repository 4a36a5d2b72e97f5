#!/usr/bin/env bash
# Cross-builds the libraries Debian does not ship for MinGW - libpng, FreeType and
# libsndfile, all static - from Debian's own source packages (upstream tarball plus
# Debian's patches, security fixes included), for i686 and x86_64, into
# .deps/mingw-<arch>. The Windows toolchain files search that prefix, so
# find_package(PNG), find_package(ZLIB), find_package(Freetype) and
# find_package(SndFile) (target SndFile::sndfile) resolve there; zlib is Debian's
# own MinGW build (libz-mingw-w64-dev), linked statically.
#
# Idempotent: each library and arch has a stamp keyed by the Debian source version
# and this recipe; when every stamp matches, the script exits at once without
# touching the network. Runs as root (CI) or as a user with sudo.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps=$here/.deps
src_root=$deps/src

# Bump when the build options below change, so existing prefixes are rebuilt.
recipe=4

archs=(i686 x86_64)
# Debian source package, and a binary package of it whose installed version
# tells which source version to build (read offline with dpkg-query).
libs=(libpng1.6 freetype libsndfile)
declare -A version_probe=([libpng1.6]=libpng-dev [freetype]=libfreetype-dev [libsndfile]=libsndfile1-dev)

sudo_cmd=()
apt_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
else
  # Root downloads into our tree itself; the _apt sandbox user could not write there.
  apt_as_root=(-o APT::Sandbox::User=root)
fi

log() { echo "build-mingw-deps: $*"; }
die() { echo "build-mingw-deps: error: $*" >&2; exit 1; }

# The Debian version we aim to build: that of the installed -dev package, so the
# Windows and Linux builds use the same library release. Empty if not installed.
wanted_version() {
  dpkg-query -W -f='${source:Version}' "${version_probe[$1]}" 2>/dev/null || true
}

stamp_file() { echo "$deps/mingw-$1/.stamps/$2"; }
stamp_key() { echo "$1 ${2:-any} recipe=$recipe"; }

is_built() {  # lib arch
  local f
  f=$(stamp_file "$2" "$1")
  [ -f "$f" ] && [ "$(head -n1 "$f")" = "$(stamp_key "$1" "$(wanted_version "$1")")" ]
}

# ---------------------------------------------------------------- sources

# Writes a deb-src twin of the machine's Debian sources (deb822 or classic),
# once, in a file of our own, and refreshes the package lists. Does nothing when
# apt already knows the source package.
apt_sources_ready=0
enable_deb_src() {  # pkg
  local codename list
  [ "$apt_sources_ready" = 1 ] && return
  apt_sources_ready=1
  # (no grep -q: closing the pipe early would fail the pipeline under pipefail)
  [ "$(apt-cache showsrc "$1" 2>/dev/null | grep -c '^Package:')" -gt 0 ] && return
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    list=/etc/apt/sources.list.d/sondrel-src.sources
    if [ ! -f "$list" ]; then
      log "adding deb-src entries ($list)"
      # Keep each stanza's URIs/Suites/Components/Signed-By; only the type changes.
      awk '
        /^[[:space:]]*#/ { next }
        /^Types:/ { print "Types: deb-src"; next }
        { print }
      ' /etc/apt/sources.list.d/debian.sources | "${sudo_cmd[@]}" tee "$list.tmp" >/dev/null
      "${sudo_cmd[@]}" mv "$list.tmp" "$list"
    fi
  elif [ -f /etc/apt/sources.list ]; then
    list=/etc/apt/sources.list.d/sondrel-src.list
    if [ ! -f "$list" ]; then
      log "adding deb-src entries ($list)"
      # Only the distribution's own suites: third-party repositories rarely carry sources.
      grep -E "^deb[[:space:]]" /etc/apt/sources.list |
        awk -v cn="$codename" '{ i = 2  # skip "[ options ]", which may hold spaces
                                  if ($2 ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
                                  if (cn == "" || index($(i + 1), cn) == 1) print }' |
        sed -E 's/^deb([[:space:]])/deb-src\1/' | "${sudo_cmd[@]}" tee "$list.tmp" >/dev/null
      "${sudo_cmd[@]}" mv "$list.tmp" "$list"
    fi
  else
    die "no Debian apt sources found to derive deb-src entries from"
  fi
  log "apt-get update"
  "${sudo_cmd[@]}" apt-get update -qq
}

newest() {  # find-pattern: the highest-versioned match in $src_root, or nothing
  find "$src_root" -maxdepth 1 -name "$1" ! -name '*.asc' | sort -V | tail -n1
}

# Downloads the source package into $src_root (unless there already) and unpacks
# it into $srcdir. dpkg-source is not used: the security pool sometimes answers
# 404 for the .dsc (and the Debian tarball) while the upstream tarball arrives.
# So the upstream tarball is unpacked here and Debian's patch series, when its
# tarball arrived, applied with patch(1); without it the upstream tree is built.
fetch_source() {  # pkg version
  local pkg=$1 version=$2 request upstream orig debian=
  request=$pkg${version:+=$version}
  mkdir -p "$src_root"
  upstream=${version#*:}       # strip any epoch
  upstream=${upstream%-*}      # and the Debian revision
  orig=$(newest "${pkg}_${upstream:-*}.orig.tar.*")
  [ -n "$version" ] && debian=$(newest "${pkg}_${version#*:}.debian.tar.*")
  if [ -z "$orig" ] || [ -z "$debian" ]; then
    enable_deb_src "$pkg"
    log "downloading source of $request"
    # A failed .dsc download makes apt-get exit non-zero even though the
    # tarballs arrived; the checks below decide.
    (cd "$src_root" && apt-get source --download-only -qq "${apt_as_root[@]}" "$request") ||
      log "apt-get source reported an error; checking what arrived"
    orig=$(newest "${pkg}_${upstream:-*}.orig.tar.*")
    if [ -z "$orig" ] && [ -n "$version" ]; then
      # The installed version may have left the archive: take the current one.
      log "$request not available; downloading the archive's current $pkg"
      (cd "$src_root" && apt-get source --download-only -qq "${apt_as_root[@]}" "$pkg") ||
        log "apt-get source reported an error; checking what arrived"
      orig=$(newest "${pkg}_*.orig.tar.*")
    fi
    [ -n "$orig" ] || die "no upstream tarball of $request in $src_root"
    if [ -n "$version" ] && [ -z "$(newest "${pkg}_${version#*:}.debian.tar.*")" ]; then
      fetch_older_patch_set "$pkg" "$version" "$upstream"
    fi
  fi
  upstream=$(basename "${orig%.orig.tar.*}")
  upstream=${upstream#"${pkg}_"}
  debian=$(newest "${pkg}_${version#*:}.debian.tar.*")
  [ -n "$debian" ] || debian=$(newest "${pkg}_${upstream}-*.debian.tar.*")

  srcdir=$src_root/${pkg}_${upstream}${debian:+-debian-$(basename "${debian%.debian.tar.*}" | sed "s/^${pkg}_${upstream}-//")}
  srcdir_patches="upstream only (no Debian patch set arrived)"
  [ -n "$debian" ] && srcdir_patches="Debian patches from $(basename "$debian")"
  if [ ! -f "$srcdir/.unpacked" ]; then
    rm -rf "$srcdir" "$srcdir.tmp"
    mkdir -p "$srcdir.tmp"
    # A download cut short leaves a broken tarball: drop it so the next run fetches again.
    tar -xf "$orig" -C "$srcdir.tmp" --strip-components=1 ||
      { rm -rf "$orig" "$srcdir.tmp"; die "cannot unpack $orig; removed it, run again to download"; }
    if [ -n "$debian" ]; then
      tar -xf "$debian" -C "$srcdir.tmp" ||
        { rm -rf "$debian" "$srcdir.tmp"; die "cannot unpack $debian; removed it, run again to download"; }
      apply_debian_patches "$srcdir.tmp"
    fi
    touch "$srcdir.tmp/.unpacked"
    mv "$srcdir.tmp" "$srcdir"
  fi
  log "$pkg $upstream: $srcdir_patches"
}

# When the security pool lost a revision's Debian tarball, the newest older
# revision of the same upstream release (a point release in the main archive)
# still brings nearly all of its fixes.
fetch_older_patch_set() {  # pkg version upstream
  local pkg=$1 version=$2 upstream=$3 v vu
  for v in $(apt-cache showsrc "$pkg" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V -r -u); do
    vu=${v#*:}
    vu=${vu%-*}
    [ "$vu" = "$upstream" ] && dpkg --compare-versions "$v" lt "$version" || continue
    log "Debian patch set of $version did not arrive; trying that of $v"
    (cd "$src_root" && apt-get source --download-only -qq "${apt_as_root[@]}" "$pkg=$v") ||
      log "apt-get source reported an error; checking what arrived"
    [ -n "$(newest "${pkg}_${v#*:}.debian.tar.*")" ] && return 0
  done
  return 0
}

# Applies debian/patches/series in order; every patch must apply. A patch is
# skipped only when none of the top-level folders it touches exists: those belong
# to extra upstream tarballs (FreeType's demo programs and docs) we do not unpack.
apply_debian_patches() {  # dir
  local dir=$1 patch file top present
  [ -f "$dir/debian/patches/series" ] || return 0
  while read -r patch _ || [ -n "${patch:-}" ]; do
    case $patch in '' | '#'*) continue ;; esac
    file=$dir/debian/patches/$patch
    present=0
    for top in $(grep -E '^\+\+\+ ' "$file" | awk '{ print $2 }' | cut -d/ -f2 | sort -u); do
      [ -e "$dir/$top" ] && present=1
    done
    if [ "$present" = 0 ]; then
      log "  skipping $patch (touches only files we do not unpack)"
      continue
    fi
    patch -d "$dir" -p1 -s --no-backup-if-mismatch -i "$file" </dev/null ||
      die "Debian patch $patch does not apply in $dir"
  done <"$dir/debian/patches/series"
  return 0
}

# ---------------------------------------------------------------- builds

# Configures, builds and installs one CMake project for one arch.
cmake_build() {  # arch srcdir name cmake-args...
  local arch=$1 srcdir=$2 name=$3; shift 3
  local prefix=$deps/mingw-$arch bdir=$deps/build/$arch/$name cflags="-O2"
  [ "$arch" = i686 ] && cflags="-O2 -msse2 -mfpmath=sse -mstackrealign"
  rm -rf "$bdir"
  mkdir -p "$bdir"
  log "building $name for $arch"
  cmake -S "$srcdir" -B "$bdir" -G Ninja --log-level=ERROR -Wno-dev \
    -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_SYSTEM_PROCESSOR="$arch" \
    -DCMAKE_C_COMPILER="$arch-w64-mingw32-gcc-posix" \
    -DCMAKE_CXX_COMPILER="$arch-w64-mingw32-g++-posix" \
    -DCMAKE_RC_COMPILER="$arch-w64-mingw32-windres" \
    -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/$arch-w64-mingw32" \
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$cflags -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELEASE="$cflags -DNDEBUG" \
    -DBUILD_SHARED_LIBS=OFF \
    "$@" >"$bdir.log" 2>&1 || { tail -n 40 "$bdir.log" >&2; die "configuring $name for $arch failed (log: $bdir.log)"; }
  cmake --build "$bdir" -j"$(nproc)" >>"$bdir.log" 2>&1 ||
    { tail -n 40 "$bdir.log" >&2; die "building $name for $arch failed (log: $bdir.log)"; }
  cmake --install "$bdir" >>"$bdir.log" 2>&1 ||
    { tail -n 40 "$bdir.log" >&2; die "installing $name for $arch failed (log: $bdir.log)"; }
}

build_lib() {  # pkg arch srcdir
  local pkg=$1 arch=$2 srcdir=$3 zlib=/usr/$2-w64-mingw32
  case $pkg in
    libpng1.6)
      # Debian's MinGW zlib (libz-mingw-w64-dev), static.
      [ -f "$zlib/lib/libz.a" ] || die "$zlib/lib/libz.a missing (install libz-mingw-w64-dev)"
      cmake_build "$arch" "$srcdir" libpng \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_FRAMEWORK=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON \
        -DZLIB_LIBRARY="$zlib/lib/libz.a" -DZLIB_INCLUDE_DIR="$zlib/include" \
        -Dld-version-script=OFF -DHAVE_LD_VERSION_SCRIPT=OFF
      ;;
    freetype)
      # Plain FreeType, depending on no other library. Its gzip support is switched
      # off too: with zlib it would need zlib on every link line, and its built-in
      # inflate exports zlibVersion and inflateValidate, which collide with zlib's.
      sed -i 's|^#define FT_CONFIG_OPTION_USE_ZLIB$|/* #define FT_CONFIG_OPTION_USE_ZLIB */|' \
        "$srcdir/include/freetype/config/ftoption.h"
      cmake_build "$arch" "$srcdir" freetype \
        -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
      ;;
    libsndfile)
      # WAV, AIFF, AU and the other built-in formats; no codec libraries.
      cmake_build "$arch" "$srcdir" libsndfile \
        -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF \
        -DENABLE_PACKAGE_CONFIG=ON -DINSTALL_PKGCONFIG_MODULE=OFF -DINSTALL_MANPAGES=OFF \
        -DBUILD_REGTEST=OFF -DENABLE_BOW_DOCS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Python=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_ALSA=ON -DCMAKE_DISABLE_FIND_PACKAGE_Sndio=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_Speex=ON -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON
      ;;
    *) die "unknown library $pkg" ;;
  esac
}

# ---------------------------------------------------------------- main

missing_libs() {
  local pkg arch
  for pkg in "${libs[@]}"; do
    for arch in "${archs[@]}"; do
      is_built "$pkg" "$arch" || { echo "$pkg"; break; }
    done
  done
}

mapfile -t todo < <(missing_libs)
[ ${#todo[@]} -eq 0 ] && exit 0

# Two setups running at once must not build into the same prefix together;
# the second one waits, then finds the work done.
mkdir -p "$deps"
exec 9>"$deps/.build-mingw-deps.lock"
flock 9
mapfile -t todo < <(missing_libs)
[ ${#todo[@]} -eq 0 ] && exit 0

for tool in cmake ninja i686-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc-posix; do
  command -v "$tool" >/dev/null || die "$tool not found (scripts/setup.sh installs it)"
done

for pkg in "${todo[@]}"; do
  version=$(wanted_version "$pkg")
  fetch_source "$pkg" "$version"
  for arch in "${archs[@]}"; do
    is_built "$pkg" "$arch" && continue
    build_lib "$pkg" "$arch" "$srcdir"
    f=$(stamp_file "$arch" "$pkg")
    mkdir -p "$(dirname "$f")"
    { stamp_key "$pkg" "$version"; echo "source $(basename "$srcdir"): $srcdir_patches"; } >"$f"
  done
done
rm -rf "$deps/build"
log "done: ${todo[*]}"
