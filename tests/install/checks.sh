# shellcheck shell=bash
# Checks both install tests make, sourced by them; `fail` is theirs.

# The viewer names ebook.debug in its debug link, and both carry the same build id, so debuggers
# find the debug information beside it.
check_debug_link() {
  local viewer=$1
  readelf --string-dump=.gnu_debuglink "$viewer" | grep -q 'ebook\.debug' ||
    fail "$viewer has no debug link to ebook.debug"
  local id debug_id
  id=$(readelf -n "$viewer" 2>/dev/null | sed -n 's/^ *Build ID: *//p')
  debug_id=$(readelf -n "$viewer.debug" 2>/dev/null | sed -n 's/^ *Build ID: *//p')
  if [ -z "$id" ] || [ "$id" != "$debug_id" ]; then
    fail "$viewer and ebook.debug have different build ids"
  fi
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
