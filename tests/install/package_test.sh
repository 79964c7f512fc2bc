#!/usr/bin/env bash
# The Debian package of the builder.
#   package_test.sh contents <build folder> <package folder>
#     makes the package with cpack into the package folder and checks what it holds: the files,
#     their modes, its version (the one ebook-build --version prints) and its Depends line.
#   package_test.sh install <build folder> <package folder> <sample book folder>
#     installs that package with apt, makes the sample book with the installed ebook-build, and
#     removes the package again, checking that nothing of it stays. It needs root and a machine
#     without the package: otherwise it says why and exits 77 (skipped).
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
out=$(realpath -m "$3")
fail() { echo "FAILED: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }
. "$(dirname "$0")/checks.sh"

version=$("$build/bin/ebook-build" --version)
version=${version#ebook-build }
deb=$out/ebook-build_${version}_$(dpkg --print-architecture).deb
files="./usr/bin/ebook-build
./usr/libexec/ebook/ebook
./usr/libexec/ebook/ebook-launcher
./usr/libexec/ebook/ebook.debug
./usr/share/man/man1/ebook-build.1.gz"

if [ "$mode" = contents ]; then
  rm -rf "$out" && mkdir -p "$out"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    fail "cpack: $(tail -n 20 "$out/cpack.log")"
  [ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$out")"
  field() { dpkg-deb --field "$deb" "$1"; }
  [ "$(field Package)" = ebook-build ] || fail "package name $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "version $(field Version), not $version"
  depends=$(field Depends)
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
  echo "Depends: $depends"
  # From the programs' own libraries (dpkg-shlibdeps), the web engine's helper process with them.
  names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
  for package in libc6 libstdc++6 zlib1g libgumbo1 libqt6core6 libqt6widgets6 \
    libqt6webenginewidgets6 libqt6webenginecore6-bin; do
    grep -Fqx "$package" <<<"$names" || fail "Depends lacks $package"
  done
  listing=$(dpkg-deb --contents "$deb")
  [ "$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)" = "$files" ] ||
    fail "the package holds other files than ebook-build, the viewer, its debug information, the
launcher of portable books and the manual page:
$listing"
  mode_of() { awk -v name="$1" '$6 == name {print $1 " " $2}' <<<"$listing"; }
  for program in ./usr/bin/ebook-build ./usr/libexec/ebook/ebook ./usr/libexec/ebook/ebook-launcher; do
    [ "$(mode_of "$program")" = "-rwxr-xr-x root/root" ] || fail "$program: $(mode_of "$program")"
  done
  for data in ./usr/libexec/ebook/ebook.debug ./usr/share/man/man1/ebook-build.1.gz; do
    [ "$(mode_of "$data")" = "-rw-r--r-- root/root" ] || fail "$data: $(mode_of "$data")"
  done
  # The programs are stripped, as Debian ships them; the viewer keeps its debug link.
  dpkg-deb --extract "$deb" "$out/root"
  for program in usr/bin/ebook-build usr/libexec/ebook/ebook usr/libexec/ebook/ebook-launcher; do
    file "$out/root/$program" | grep -q ', stripped' || fail "$program is not stripped"
  done
  check_debug_link "$out/root/usr/libexec/ebook/ebook"
  # Made again from the same build, later: the same bytes, every time stamp the last commit's.
  commit_time=$(git -C "$(dirname "$0")" log -1 --format=%ct 2>/dev/null || true)
  if [ -n "$commit_time" ] && [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    stamps=$(ar tv "$deb" | awk '{print $4, $5, $6, $7}' | sort -u)
    [ "$stamps" = "$(LC_ALL=C date -u -d "@$commit_time" '+%b %e %H:%M %Y')" ] ||
      [ "$stamps" = "$(LC_ALL=C date -d "@$commit_time" '+%b %e %H:%M %Y')" ] ||
      fail "the package's members are stamped $stamps, not with the last commit's time"
    sleep 1
    again=$out/again
    mkdir -p "$again"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$again" >"$again/cpack.log" 2>&1 ||
      fail "cpack again: $(tail -n 20 "$again/cpack.log")"
    cmp "$deb" "$again/$(basename "$deb")" ||
      fail "the package made a second time from the same build differs"
    echo "made twice from the same commit: identical"
  fi
  exit 0
fi

[ "$mode" = install ] || fail "unknown mode $mode"
[ "$(id -u)" -eq 0 ] || skip "installing the package needs root (this is user $(id -un))"
command -v apt-get >/dev/null || skip "no apt-get on this machine"
[ -f "$deb" ] || fail "no $deb: the package_contents test makes it"
sample=$(realpath "$4")
# One installation at a time on this machine, whichever build folder it comes from.
exec 9>/tmp/ebook-build-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' ebook-build 2>/dev/null | grep -q "ok installed"; then
  skip "ebook-build is installed on this machine already; this test leaves it alone"
fi
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@" \
    >"$out/apt.log" 2>&1 || fail "apt-get $*: $(tail -n 20 "$out/apt.log")"
}
tmp=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -y -q purge ebook-build >/dev/null 2>&1
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

apt_get install "$deb"
installed=1
echo "installed $(basename "$deb") with apt"
expected=$files
# Slim images tell dpkg to leave out every manual page.
if grep -rqs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/; then
  echo "this machine's dpkg leaves out manual pages (path-exclude); man ebook-build not checked"
  expected=$(grep -v /usr/share/man/ <<<"$files")
else
  [ "$(man -w ebook-build)" = /usr/share/man/man1/ebook-build.1.gz ] ||
    fail "man -w ebook-build: $(man -w ebook-build)"
fi
owned=$(dpkg-query -L ebook-build | while read -r f; do [ -f "$f" ] && echo ".$f"; done | sort)
[ "$owned" = "$expected" ] ||
  fail "dpkg -L ebook-build: $(dpkg-query -L ebook-build)"
[ "$(command -v ebook-build)" = /usr/bin/ebook-build ] || fail "ebook-build is not on PATH"
cd "$tmp"
env -i PATH=/usr/bin:/bin HOME="$tmp" ebook-build build "$sample" -o "$tmp/sample.book" \
  >/dev/null || fail "the installed ebook-build did not build the sample book"
env -i PATH=/usr/bin:/bin HOME="$tmp" ebook-build verify "$tmp/sample.book" >/dev/null ||
  fail "the sample book does not verify"
check_first_page "$tmp/sample.book" "$tmp"

apt_get purge ebook-build
installed=0
echo "removed it with apt"
for f in $files /usr/libexec/ebook; do
  [ ! -e "${f#.}" ] || fail "${f#.} is still there after removal"
done
! dpkg-query -W -f='${Status}' ebook-build 2>/dev/null | grep -q "ok installed" ||
  fail "dpkg still lists ebook-build"
