#!/usr/bin/env bash
# Starts a book in the reader's root (made by reader_root.sh) as its unprivileged user, under an
# Xvfb of its own, and checks that it shows its first page.
#   run_in_reader_root.sh <root folder> <book file> <output folder> [runs]
# With WITHOUT_DRI=1 the book sees no Mesa DRI driver (an empty folder covers the root's, as in a
# desktop without them: no OpenGL); the X server keeps its own. With EXPECT_STDERR set, each run's
# stderr must hold a line matching that extended regular expression. With HIDE_LIBRARY=<soname>
# the book finds that library of the root empty, as where its package is not installed. With
# EXPECT_REFUSAL set (an extended regular expression), each run must instead end with an error
# whose text matches it, on stderr and in the box a stand-in xmessage records, and unpack nothing.
# With NOEXEC_CACHE=1 the reader's cache folder is a file system mounted noexec. With
# EXPECT_OWN_LOADER=1 the unpacked runtime's viewer and helper must have been set to run on the
# runtime's own C library (the root's is older), with EXPECT_OWN_LOADER=0 on the root's. With
# EXPECT_DESKTOP_COPIES set (sonames), the viewer and the engine's helpers must have mapped the
# root's files of those libraries, none of the runtime's copies (read from /proc/<pid>/maps while
# they run); EXPECT_VIEWER_DESKTOP_COPIES the same for the viewer alone; with
# EXPECT_RUNTIME_COPIES, the runtime's copies and none of the root's.
# The reader's cache is emptied before the first run only: run 1 is a first start, the others are
# later starts. Each run's screenshot (shot-<run>.png) and stderr (stderr-<run>.txt) are copied to
# the output folder. Exits 77 with one "SKIPPED: ..." line when not root.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
fail() { echo "FAILED: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: $0 <root folder> <book file> <output folder> [runs]" >&2
  exit 2
fi
root=$(realpath -m "$1")
book=$(realpath -m "$2")
out=$(realpath -m "$3")
runs=${4:-2}
reader=reader
first_timeout=120
later_timeout=60

[ "$(id -u)" -eq 0 ] || skip "running a book in the reader's root needs root (this is user $(id -un))"
# Ctest runs this after a skipped reader_root test too: no root, nothing to run in.
[ -f "$root/.ebook-reader-root" ] ||
  skip "no reader's root in $root (reader_root.sh makes it; here it was skipped or failed)"
[ -f "$book" ] || fail "no book $book"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || fail "runs must be a whole number above 0, not $runs"

if [ "${EBOOK_IN_READER_NAMESPACE:-}" != 1 ]; then
  unshare --mount --pid --fork true 2>/dev/null ||
    skip "this machine lets no process have mounts and processes of its own"
  # Every mount below lives in a mount namespace of this run alone, and every process in a PID
  # namespace that dies with it: if this script dies, nothing stays mounted or running on the host.
  exec unshare --mount --propagation private --pid --fork --kill-child \
    env EBOOK_IN_READER_NAMESPACE=1 "$0" "$@"
fi

mkdir -p "$out"
# The reader's home is shared by every run in this root: one book at a time.
exec 9>"$root.lock"
flock 9

mount -t proc proc "$root/proc"
# A /dev of its own with the few devices a program needs, and /dev/shm, which Chromium needs.
mount -t tmpfs -o mode=0755,nosuid devices "$root/dev"
for device in null zero full random urandom tty; do
  touch "$root/dev/$device"
  mount --bind "/dev/$device" "$root/dev/$device"
done
mkdir -m 1777 "$root/dev/shm"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/tmp"

uid=$(chroot "$root" id -u "$reader")
gid=$(chroot "$root" id -g "$reader")
home=/home/$reader
name=$(basename "$book")
# A clean start: no cache (so run 1 unpacks what it needs), no settings or book of an earlier run.
rm -rf "${root:?}$home/.cache" "${root:?}$home/.config" "${root:?}$home/$name" \
  "${root:?}$home"/shot-*.png
install -o "$uid" -g "$gid" -m 0755 "$book" "$root$home/$name"
if [ "${NOEXEC_CACHE:-}" = 1 ]; then
  install -d -o "$uid" -g "$gid" -m 0700 "$root$home/.cache"
  mount -t tmpfs -o "noexec,nosuid,nodev,mode=0700,uid=$uid,gid=$gid" noexec-cache "$root$home/.cache"
fi

xvfb=
stop_xvfb() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=
  fi
}
trap stop_xvfb EXIT

# Starts a fresh Xvfb in the root; it takes the first free display and tells which on a file.
start_xvfb() {
  local run=$1 display_file=$root/tmp/display-$1 waited=0
  chroot "$root" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$display_file" >"$out/xvfb-$run.txt" 2>&1 &
  xvfb=$!
  until [ -s "$display_file" ]; do
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(tail -n 20 "$out/xvfb-$run.txt")"
    [ "$waited" -lt 100 ] || fail "Xvfb gave no display within 10 s"
    sleep 0.1
    waited=$((waited + 1))
  done
  display=:$(tr -d '\n' <"$display_file")
}

# The screenshot must show something (check_picture.py), with EXPECT_COLOUR among its pixels when
# set.
check_picture() {
  python3 "$here/check_picture.py" "$1" "${EXPECT_COLOUR:-}"
}

failures=0
for run in $(seq 1 "$runs"); do
  limit=$later_timeout
  [ "$run" -eq 1 ] && limit=$first_timeout
  start_xvfb "$run"
  # Xvfb has loaded its driver by now.
  dri=$root/usr/lib/x86_64-linux-gnu/dri
  if [ "${WITHOUT_DRI:-}" = 1 ]; then
    [ -d "$dri" ] || fail "the reader's root has no DRI drivers to hide ($dri)"
    mount -t tmpfs -o mode=0755,ro no-dri "$dri"
  fi
  hidden=
  if [ -n "${HIDE_LIBRARY:-}" ]; then
    hidden=$(realpath -e "$root/usr/lib/x86_64-linux-gnu/$HIDE_LIBRARY") ||
      fail "the reader's root has no $HIDE_LIBRARY to hide"
    mount --bind /dev/null "$hidden"
  fi
  path=/usr/bin:/bin
  box=/tmp/box-$run.txt
  if [ -n "${EXPECT_REFUSAL:-}" ]; then
    # The root has no box program of its own: this one writes down what it would show.
    mount -t tmpfs -o mode=0755 box-program "$root/usr/local/bin"
    printf '#!/bin/sh\ncat >%s\n' "$box" >"$root/usr/local/bin/xmessage"
    chmod 0755 "$root/usr/local/bin/xmessage"
    path=/usr/local/bin:$path
  fi
  shot=$home/shot-$run.png
  sampler=
  if [ -n "${EXPECT_DESKTOP_COPIES:-}${EXPECT_RUNTIME_COPIES:-}" ]; then
    rm -f "$out"/maps-"$run"-*
    # The viewer's process is "ebook", the helpers' "QtWebEngineProc".
    # This run's processes only: those of its own PID namespace, seen through its /proc.
    (while sleep 0.1; do
      for comm in "$root"/proc/[0-9]*/comm; do
        kind=$(cat "$comm" 2>/dev/null || true)
        case $kind in
          ebook | QtWebEngineProc)
            pid=$(basename "$(dirname "$comm")")
            kept=$out/maps-$run-$kind-$pid.txt
            # A process that is ending has fewer maps: the fullest copy is kept.
            if cp "$root/proc/$pid/maps" "$kept.new" 2>/dev/null &&
              [ "$(wc -l <"$kept.new")" -ge "$(cat "$kept" 2>/dev/null | wc -l)" ]; then
              mv "$kept.new" "$kept"
            else
              rm -f "$kept.new"
            fi
            ;;
        esac
      done
    done) &
    sampler=$!
  fi
  started=$(date +%s%N)
  status=0
  timeout -k 5 "$limit" chroot --userspec="$uid:$gid" "$root" \
    env -i HOME="$home" USER="$reader" PATH="$path" DISPLAY="$display" \
    QTWEBENGINE_DISABLE_SANDBOX=1 EBOOK_STARTUP_PROBE=1 EBOOK_SCREENSHOT="$shot" LANG=C.UTF-8 \
    "$home/$name" </dev/null >"$out/stdout-$run.txt" 2>"$out/stderr-$run.txt" || status=$?
  elapsed=$((($(date +%s%N) - started) / 1000000))
  if [ -n "$sampler" ]; then
    kill "$sampler" 2>/dev/null || true
    wait "$sampler" 2>/dev/null || true
  fi
  if [ "${WITHOUT_DRI:-}" = 1 ]; then umount "$dri"; fi
  if [ -n "$hidden" ]; then umount "$hidden"; fi
  stop_xvfb
  if [ -n "${EXPECT_REFUSAL:-}" ]; then
    problem=
    unpacked=$(find "$root$home/.cache/ebook" -mindepth 1 -maxdepth 1 -name 'runtime-*' \
      -not -name '*.lock' 2>/dev/null || true)
    if [ -f "$root$box" ]; then cp "$root$box" "$out/box-$run.txt"; fi
    umount "$root/usr/local/bin"
    if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
      problem="it was not refused (exit status $status)"
    elif ! grep -Eq "^ebook: ($EXPECT_REFUSAL)" "$out/stderr-$run.txt"; then
      problem="its stderr does not say: $EXPECT_REFUSAL"
    elif [ ! -f "$out/box-$run.txt" ] || ! grep -Eq "$EXPECT_REFUSAL" <(tr '\n' ' ' <"$out/box-$run.txt"); then
      problem="its box does not say: $EXPECT_REFUSAL"
    elif [ -n "$unpacked" ]; then
      problem="it unpacked its runtime all the same: $unpacked"
    fi
    if [ -n "$problem" ]; then
      echo "run $run FAILED: $problem; its stderr ($out/stderr-$run.txt) ends:" >&2
      tail -n 20 "$out/stderr-$run.txt" >&2
      failures=$((failures + 1))
    else
      echo "run $run refused, as expected, unpacking nothing: $(grep -m1 '^ebook: ' "$out/stderr-$run.txt")"
    fi
    continue
  fi
  probe=$(grep -m1 '^ebook: first page complete after ' "$out/stderr-$run.txt" || true)
  echo "run $run ($([ "$run" -eq 1 ] && echo first || echo later) start): $elapsed ms wall," \
    "exit status $status: ${probe:-no first page reported}"
  problem=
  if [ "$status" -eq 124 ]; then
    problem="it did not close within $limit s"
  elif [ "$status" -ne 0 ]; then
    problem="exit status $status"
  elif [ -z "$probe" ]; then
    problem="it reported no first page"
  elif [[ ! "$probe" =~ \ ms:\ [^\ ]+\ \(window ]]; then
    # A page the engine would not show (taken for a download, say) completes without an address.
    problem="its first page has no address: nothing was shown"
  elif [ ! -f "$root$shot" ]; then
    problem="it saved no screenshot"
  elif [ -n "${EXPECT_STDERR:-}" ] && ! grep -Eq "$EXPECT_STDERR" "$out/stderr-$run.txt"; then
    problem="its stderr has no line matching: $EXPECT_STDERR"
  elif [ -n "${EXPECT_OWN_LOADER:-}" ]; then
    record=$(find "$root$home/.cache/ebook" -mindepth 2 -maxdepth 2 \
      -path '*/runtime-*/.ebook-interpreters' 2>/dev/null | head -n 1)
    if [ "$EXPECT_OWN_LOADER" = 1 ] && [ -z "$record" ]; then
      problem="its viewer was not set to run on the runtime's own C library"
    elif [ "$EXPECT_OWN_LOADER" = 0 ] && [ -n "$record" ]; then
      problem="its viewer runs on the runtime's own C library, though the root's is as new"
    elif [ -n "$record" ]; then
      echo "run $run: the viewer and the helper run on $(head -n 1 "$record")"
    fi
  fi
  # Whose copies of the libraries named in $2 the viewer and the helpers mapped: "desktop" or
  # "runtime" (a file below the reader's cache).
  check_copies() {
    local want=$1 names=$2 kinds=${3:-ebook QtWebEngineProc} kind maps soname mapped
    for kind in $kinds; do
      maps=$(ls "$out"/maps-"$run"-"$kind"-*.txt 2>/dev/null || true)
      [ -n "$maps" ] || { problem="no maps of a process $kind were read"; return; }
      rm -f "$out"/maps-"$run"-*.new
      for soname in $names; do
        mapped=$(cat $maps | awk '{print $6}' | grep "/${soname%%.so*}\.so" | sort -u || true)
        if [ -z "$mapped" ]; then
          problem="$kind did not load $soname"
        elif [ "$want" = desktop ] && grep -q "/.cache/ebook/" <<<"$mapped"; then
          problem="$kind loaded the runtime's $soname: $(tr '\n' ' ' <<<"$mapped")"
        elif [ "$want" = runtime ] && grep -qv "/.cache/ebook/" <<<"$mapped"; then
          problem="$kind loaded the root's $soname: $(tr '\n' ' ' <<<"$mapped")"
        fi
        [ -z "$problem" ] || return
        echo "run $run: $kind loaded $(tr '\n' ' ' <<<"$mapped")"
      done
    done
  }
  if [ -z "$problem" ] && [ -n "${EXPECT_DESKTOP_COPIES:-}" ]; then
    check_copies desktop "$EXPECT_DESKTOP_COPIES"
  fi
  if [ -z "$problem" ] && [ -n "${EXPECT_VIEWER_DESKTOP_COPIES:-}" ]; then
    check_copies desktop "$EXPECT_VIEWER_DESKTOP_COPIES" ebook
  fi
  if [ -z "$problem" ] && [ -n "${EXPECT_RUNTIME_COPIES:-}" ]; then
    check_copies runtime "$EXPECT_RUNTIME_COPIES"
  fi
  if [ -f "$root$shot" ]; then
    cp "$root$shot" "$out/shot-$run.png"
    if [ -z "$problem" ] && ! picture=$(check_picture "$out/shot-$run.png" 2>&1); then
      problem="screenshot: $picture"
    fi
    [ -z "$problem" ] && echo "run $run: screenshot $out/shot-$run.png, $picture"
  fi
  if [ -n "$problem" ]; then
    echo "run $run FAILED: $problem; its stderr ($out/stderr-$run.txt) ends:" >&2
    tail -n 20 "$out/stderr-$run.txt" >&2
    failures=$((failures + 1))
  fi
done
if [ -n "${EXPECT_REFUSAL:-}" ]; then
  [ "$failures" -eq 0 ] || fail "$failures of $runs runs of $name were not refused as expected"
  echo "$name was refused, as expected, in all $runs runs"
  exit 0
fi
[ "$failures" -eq 0 ] || fail "$failures of $runs runs of $name did not show their first page"
echo "$name showed its first page in all $runs runs"
