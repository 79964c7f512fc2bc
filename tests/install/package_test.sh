#!/usr/bin/env bash
# The Debian packages: ebook (the reader's), ebook-build (the author's) and ebook-dbgsym.
#   package_test.sh contents <build folder> <package folder>
#     makes the packages with cpack into the package folder and checks what they hold: the files,
#     their modes, their version (the one ebook-build --version prints), their Depends lines, the
#     desktop files, the programs' hardening, and lintian's verdict.
#   package_test.sh install <build folder> <package folder> <sample book folder>
#     installs the reader's and the builder's package with apt, makes the sample book with the installed ebook-build, and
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
arch=$(dpkg --print-architecture)
deb_of() { echo "$out/${1}_${version}_$arch.deb"; }
deb=$(deb_of ebook-build)
reader_deb=$(deb_of ebook)
debug_deb=$(deb_of ebook-dbgsym)
# Each package's files (not folders), with the Debian documents every package carries.
documents() { printf './usr/share/doc/%s/changelog.gz\n./usr/share/doc/%s/copyright\n' "$1" "$1"; }
files="./usr/bin/ebook-build
./usr/libexec/ebook/ebook-launcher
$(documents ebook-build)
./usr/share/lintian/overrides/ebook-build
./usr/share/man/man1/ebook-build.1.gz"
icon_sizes="16 22 24 32 48 64 128 256"
reader_files="$(printf '%s\n' ./usr/bin/ebook ./usr/libexec/ebook/ebook \
  ./usr/share/applications/ebook.desktop $(documents ebook) \
  $(for size in $icon_sizes; do echo "./usr/share/icons/hicolor/${size}x$size/apps/ebook.png"; done) \
  ./usr/share/icons/hicolor/scalable/apps/ebook.svg ./usr/share/man/man1/ebook.1.gz \
  ./usr/share/metainfo/ebook.metainfo.xml ./usr/share/mime/packages/ebook.xml | sort)"

if [ "$mode" = contents ]; then
  rm -rf "$out" && mkdir -p "$out"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    fail "cpack: $(tail -n 20 "$out/cpack.log")"
  for made in "$deb" "$reader_deb" "$debug_deb"; do
    [ -f "$made" ] || fail "no $made; cpack made: $(ls "$out")"
  done
  field() { dpkg-deb --field "$1" "$2"; }
  # Each package's name, version and what it holds, and nothing more.
  check_package() {
    local made=$1 name=$2 expected=$3 listing
    [ "$(field "$made" Package)" = "$name" ] || fail "package name $(field "$made" Package)"
    [ "$(field "$made" Version)" = "$version" ] ||
      fail "$name: version $(field "$made" Version), not $version"
    echo "$(basename "$made"): $(stat -c %s "$made") bytes; Depends: $(field "$made" Depends)"
    listing=$(dpkg-deb --contents "$made")
    [ "$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)" = "$(sort <<<"$expected")" ] ||
      fail "$name holds other files than these:
$expected
It holds:
$listing"
  }
  names_of() { sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$(field "$1" Depends)"; }
  check_package "$deb" ebook-build "$files"
  # The builder's own libraries (dpkg-shlibdeps) and the reader's package for the viewer, of its
  # own version: books are copies of that viewer.
  for package in libc6 libstdc++6 zlib1g libgumbo1; do
    grep -Fqx "$package" <<<"$(names_of "$deb")" || fail "ebook-build's Depends lacks $package"
  done
  grep -Fq "ebook (= $version)" <<<"$(field "$deb" Depends)" ||
    fail "ebook-build does not depend on ebook (= $version): $(field "$deb" Depends)"
  ! grep -Eq '^libqt6' <<<"$(names_of "$deb")" ||
    fail "ebook-build depends on Qt itself; only the viewer needs it: $(field "$deb" Depends)"
  check_package "$reader_deb" ebook "$reader_files"
  for package in libc6 libstdc++6 zlib1g libqt6core6 libqt6widgets6 libqt6webenginewidgets6 \
    libqt6webenginecore6-bin; do
    grep -Fqx "$package" <<<"$(names_of "$reader_deb")" || fail "ebook's Depends lacks $package"
  done
  debug_id=$(dpkg-deb --contents "$debug_deb" | awk '$1 !~ /^d/ {print $6}' | grep '/usr/lib/debug/' || true)
  check_package "$debug_deb" ebook-dbgsym "$debug_id
$(documents ebook-dbgsym)"
  [ "$(field "$debug_deb" Section)" = debug ] || fail "ebook-dbgsym is not in the debug section"
  grep -Fq "ebook (= $version)" <<<"$(field "$debug_deb" Depends)" ||
    fail "ebook-dbgsym does not depend on ebook (= $version)"
  # Who publishes the packages names themselves (EBOOK_PACKAGE_MAINTAINER): the same in all three.
  maintainer=$(field "$deb" Maintainer)
  for made in "$reader_deb" "$debug_deb"; do
    [ "$(field "$made" Maintainer)" = "$maintainer" ] || fail "$made: Maintainer $(field "$made" Maintainer)"
  done
  ! grep -q '@localhost' <<<"$maintainer" || fail "the maintainer's address is a placeholder: $maintainer"

  for made in "$deb" "$reader_deb" "$debug_deb"; do dpkg-deb --extract "$made" "$out/root"; done
  mode_of() {
    awk -v name="$2" '$6 == name {print $1 " " $2}' <<<"$(dpkg-deb --contents "$1")"
  }
  for program in ./usr/bin/ebook-build ./usr/libexec/ebook/ebook-launcher; do
    [ "$(mode_of "$deb" "$program")" = "-rwxr-xr-x root/root" ] || fail "$program: $(mode_of "$deb" "$program")"
  done
  [ "$(mode_of "$reader_deb" ./usr/libexec/ebook/ebook)" = "-rwxr-xr-x root/root" ] ||
    fail "the viewer: $(mode_of "$reader_deb" ./usr/libexec/ebook/ebook)"
  # On PATH for desktop entries and readers: the viewer itself, not a copy of it.
  [ "$(readlink "$out/root/usr/bin/ebook")" = ../libexec/ebook/ebook ] ||
    fail "/usr/bin/ebook is not a link to the viewer: $(ls -l "$out/root/usr/bin/ebook")"
  for data in $(documents ebook-build) ./usr/share/man/man1/ebook-build.1.gz; do
    [ "$(mode_of "$deb" "$data")" = "-rw-r--r-- root/root" ] || fail "$data: $(mode_of "$deb" "$data")"
  done
  [ "$(mode_of "$debug_deb" "$debug_id")" = "-rw-r--r-- root/root" ] || fail "$debug_id: $(mode_of "$debug_deb" "$debug_id")"
  # The programs are stripped, as Debian ships them; the viewer keeps its debug link, and its debug
  # file stands where debuggers look for it by the viewer's build id.
  for program in usr/bin/ebook-build usr/libexec/ebook/ebook usr/libexec/ebook/ebook-launcher; do
    file "$out/root/$program" | grep -q ', stripped' || fail "$program is not stripped"
  done
  check_debug_link "$out/root/usr/libexec/ebook/ebook" "$out/root/${debug_id#./}"
  check_build_id_path "$out/root/usr/libexec/ebook/ebook" "$debug_id"
  check_desktop_files "$out/root"
  check_hardening "$out/root"
  check_lintian "$out" "$deb" "$reader_deb" "$debug_deb"
  # Made again from the same build, later: the same bytes, every time stamp the last commit's.
  commit_time=$(git -C "$(dirname "$0")" log -1 --format=%ct 2>/dev/null || true)
  if [ -n "$commit_time" ] && [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    for made in "$deb" "$reader_deb" "$debug_deb"; do
      stamps=$(ar tv "$made" | awk '{print $4, $5, $6, $7}' | sort -u)
      [ "$stamps" = "$(LC_ALL=C date -u -d "@$commit_time" '+%b %e %H:%M %Y')" ] ||
        [ "$stamps" = "$(LC_ALL=C date -d "@$commit_time" '+%b %e %H:%M %Y')" ] ||
        fail "$(basename "$made")'s members are stamped $stamps, not with the last commit's time"
    done
    sleep 1
    again=$out/again
    mkdir -p "$again"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$again" >"$again/cpack.log" 2>&1 ||
      fail "cpack again: $(tail -n 20 "$again/cpack.log")"
    for made in "$deb" "$reader_deb" "$debug_deb"; do
      cmp "$made" "$again/$(basename "$made")" ||
        fail "$(basename "$made") made a second time from the same build differs"
    done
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
for package in ebook-build ebook; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    skip "$package is installed on this machine already; this test leaves it alone"
  fi
done
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@" \
    >"$out/apt.log" 2>&1 || fail "apt-get $*: $(tail -n 20 "$out/apt.log")"
}
tmp=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -y -q purge ebook-build ebook >/dev/null 2>&1
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

apt_get install "$reader_deb" "$deb"
installed=1
echo "installed $(basename "$reader_deb") and $(basename "$deb") with apt"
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

apt_get purge ebook-build ebook
installed=0
echo "removed both with apt"
for f in $files $reader_files /usr/libexec/ebook /usr/share/doc/ebook /usr/share/doc/ebook-build; do
  [ ! -e "${f#.}" ] || fail "${f#.} is still there after removal"
done
for package in ebook-build ebook; do
  ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
    fail "dpkg still lists $package"
done
