#!/usr/bin/env bash
# Installs the Debian packages that a command of this project needs, but only when one of them
# is missing: apt-get update, then apt-get install (through sudo when not root).
#   scripts/install-deps.sh             building the programs (scripts/run-merchant.sh)
#   scripts/install-deps.sh test        building and running every test, the package test, the
#                                       sanitizer build and the short fuzzing run (run-tests.sh)
#   scripts/install-deps.sh package     making the .deb (scripts/make-deb.sh)
#   scripts/install-deps.sh fuzz        fuzzing (scripts/fuzz.sh)
#   scripts/install-deps.sh bench       the benchmarks (scripts/bench.sh)
#   scripts/install-deps.sh screenshot  the README's pictures (scripts/screenshot*.sh)
# What Debian's essential set holds (bash, coreutils, dpkg, grep, sed, gzip, util-linux for
# setpriv, libc-bin for getent, mawk) is taken as given: every Debian system has it.
# scripts/fresh-check.sh tries a command in a fresh minimal Debian root: run it after any
# change to these lists.
set -euo pipefail
mode=${1:-}

# SQLite (headers and the run-time library) for the order book.
packages=(cmake g++ make pkg-config qt6-base-dev fonts-liberation libsqlite3-dev libsqlite3-0)
# libpq (headers and the run-time library) for the order book on a PostgreSQL server.
packages+=(libpq-dev libpq5)
case $mode in
  '') ;;
  test)
    packages+=(libgtest-dev libgmock-dev libssl-dev libbenchmark-dev)
    # The PostgreSQL server that the order book's tests start as a throwaway cluster.
    packages+=(postgresql)
    # Independent implementations that the algorithm tests compare with (tests only).
    packages+=(libcrypto++-dev libbotan-2-dev libmhash-dev librhash-dev)
    # Three builds run one after the other; the compiler cache spares the unchanged files.
    packages+=(ccache)
    # The package test: man (and groff, which it pulls in) and desktop-file-validate for the
    # .deb's man pages and desktop entry, lintian for the whole package.
    packages+=(man-db desktop-file-utils lintian)
    # valgrind: the check that no branch or address of the RSA exponentiations depends on a
    # secret (memcheck with the secrets marked undefined).
    packages+=(valgrind)
    # The sanitizer build: clang 14, its sanitizer runtimes, and llvm-symbolizer for the reports.
    packages+=(clang-14 libclang-rt-14-dev llvm-14)
    # The short fuzzing run at the end of the test command.
    packages+=(clang libclang-rt-dev)
    ;;
  package) ;;
  fuzz)
    # clang with libFuzzer and the sanitizer runtimes.
    packages+=(clang libclang-rt-dev)
    ;;
  bench)
    # Google Benchmark, and OpenSSL's libcrypto to compare with.
    packages+=(libbenchmark-dev libssl-dev)
    ;;
  screenshot)
    # Xvfb and xvfb-run (which needs xauth), xdotool to find and size the window, ImageMagick's
    # import and convert to capture and crop, python3 with libX11 and libXtst to click.
    packages+=(xvfb xauth xdotool imagemagick python3 libx11-6 libxtst6)
    ;;
  *)
    echo "install-deps.sh: unknown set '$mode' (none, test, package, fuzz, bench or screenshot)" >&2
    exit 2
    ;;
esac
# The Debian package (scripts/make-deb.sh, and the package test): cpack finds the programs with
# file, and dpkg-shlibdeps names the run-time packages they need.
if [[ $mode == test || $mode == package ]]; then
  packages+=(file dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: these Debian packages are missing: ${missing[*]}" >&2
    echo "install-deps.sh: installing them needs root, and sudo is not installed; as root run:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
