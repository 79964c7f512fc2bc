# shellcheck shell=bash
# Checks both install tests make, sourced by them; `fail` is theirs.

# The viewer names ebook.debug in its debug link, and it and its debug file ($2) carry the same
# build id, so debuggers find the debug information.
check_debug_link() {
  local viewer=$1 debug=$2
  readelf --string-dump=.gnu_debuglink "$viewer" | grep -q 'ebook\.debug' ||
    fail "$viewer has no debug link to ebook.debug"
  local id debug_id
  id=$(readelf -n "$viewer" 2>/dev/null | sed -n 's/^ *Build ID: *//p')
  debug_id=$(readelf -n "$debug" 2>/dev/null | sed -n 's/^ *Build ID: *//p')
  if [ -z "$id" ] || [ "$id" != "$debug_id" ]; then
    fail "$viewer and $debug have different build ids"
  fi
  local sections
  sections=$(readelf --sections "$debug" 2>/dev/null)
  grep -q '\.symtab' <<<"$sections" || fail "$debug holds no symbols"
}

# The debug file's path ($2) is the one debuggers derive from the program's build id.
check_build_id_path() {
  local id
  id=$(readelf -n "$1" 2>/dev/null | sed -n 's/^ *Build ID: *//p')
  [ "$2" = "./usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] ||
    fail "the debug file is $2, not where build id $id puts it"
}

# What the desktop reads from the reader's package, below the root $1, is valid: the desktop
# entry, the AppStream description and the MIME type (compiled as the desktop compiles it).
check_desktop_files() {
  local root=$1 entry data mime
  entry=$root/usr/share/applications/ebook.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
  grep -qx 'Exec=ebook %f' "$entry" || fail "$entry does not start ebook with the file"
  grep -qx 'MimeType=application/x-ebook-book;' "$entry" || fail "$entry does not open books"
  appstreamcli validate --no-net --explain "$root/usr/share/metainfo/ebook.metainfo.xml" ||
    fail "appstreamcli validate: ebook.metainfo.xml"
  # A database of its own (in a data folder named so, or the tool warns that none reads it).
  data=$(mktemp -d)
  mime=$data/mime
  mkdir -p "$mime/packages"
  cp "$root/usr/share/mime/packages/ebook.xml" "$mime/packages/"
  XDG_DATA_HOME=$data update-mime-database "$mime" 2>"$data/errors" && [ ! -s "$data/errors" ] ||
    fail "update-mime-database: $(cat "$data/errors")"
  [ -f "$mime/application/x-ebook-book.xml" ] || fail "ebook.xml defines no application/x-ebook-book"
  rm -rf "$data"
  echo "the desktop entry, the AppStream description and the MIME type are valid"
}

# The programs below the root $1 are hardened as Debian's are: position-independent, relocations
# bound at start and read-only after it (full RELRO), fortified calls where they link libc's
# checked forms (the static launcher keeps no table of symbols to show them).
check_hardening() {
  local root=$1 program symbols
  for program in usr/bin/ebook-build usr/libexec/ebook/ebook usr/libexec/ebook/ebook-launcher; do
    readelf --file-header "$root/$program" | grep -q 'Type: *DYN' ||
      fail "$program is not position-independent"
    readelf --program-headers "$root/$program" 2>/dev/null | grep -q GNU_RELRO || fail "$program has no RELRO"
    readelf --dynamic "$root/$program" | grep -Eq '\(FLAGS\).*\bNOW\b|\(FLAGS_1\).*\bNOW\b|BIND_NOW' ||
      fail "$program does not bind its symbols at start (-z now)"
  done
  for program in usr/bin/ebook-build usr/libexec/ebook/ebook; do
    # Whole, not through grep -q: readelf cut short would fail the pipe.
    symbols=$(readelf --dyn-syms --wide "$root/$program")
    grep -q '__[a-z]*_chk' <<<"$symbols" ||
      fail "$program calls no fortified function (-D_FORTIFY_SOURCE)"
  done
  echo "the programs are PIE with full RELRO, the viewer and the builder fortified"
}

# lintian on each package in $2...: no errors; its warnings are shown (the tags kept in
# lintian.txt of the folder $1).
check_lintian() {
  local out=$1 report status=0
  shift
  command -v lintian >/dev/null || fail "no lintian (scripts/install-deps.sh installs it)"
  report=$out/lintian.txt
  lintian --tag-display-limit 0 "$@" >"$report" 2>&1 || status=$?
  if grep -q '^E: ' "$report"; then
    fail "lintian reports errors:
$(grep '^E: ' "$report")"
  fi
  [ "$status" -eq 0 ] || [ "$status" -eq 1 ] || fail "lintian failed: $(tail -n 20 "$report")"
  echo "lintian: no errors, $(grep -c '^W: ' "$report") warnings$(grep '^W: ' "$report" | sed 's/^/\n  /' | tr -d '\0')"
}

# Starts a book as a reader starts it, offscreen, with a home and temporary folder of its own
# ($2), and checks that it reports its first page.
check_first_page() {
  local book=$1 home=$2 line
  line=$(env -i PATH=/usr/bin:/bin HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home" \
    XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen \
    QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QT_LOGGING_RULES=qt.webenginecontext.debug=false \
    EBOOK_STARTUP_PROBE=1 timeout 120 "$book" 2>&1 | grep -m1 'first page complete' || true)
  case "$line" in
    *"http://ebook/"*) echo "$book: ${line#ebook: }" ;;
    *) fail "$book did not report its first page" ;;
  esac
}
