#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, default 20),
# starting from seeds taken from the sample book (needs build/bin/ebook-build). Crashes leave
# their input in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
dir=build-fuzz

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
  -DCMAKE_CXX_COMPILER=clang++ -DEBOOK_FUZZ=ON -DEBOOK_CORE_ONLY=ON -DEBOOK_TESTS=OFF -DEBOOK_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"

# Seeds: the sample book's records, built onto an empty viewer so the archive stands alone, cut
# into single records, and its settings text and table-of-contents stream.
seeds=$dir/seeds
rm -rf "$seeds" && mkdir -p "$seeds"/protocol
printf 'seed' >"$dir/empty-viewer"
build/bin/ebook-build build examples/sample-book -o "$dir/bare-archive" --viewer "$dir/empty-viewer" \
  >/dev/null
scripts/fuzz-seeds.py "$dir/bare-archive" "$seeds"
printf 'http://ebook/1.htm' >"$seeds/protocol/url"
mkdir -p "$seeds/command_link"
grep -aoh 'href="[^"]*#DO#[^"]*"' examples/sample-book/*.htm | sed 's/^href="//; s/"$//' |
  while read -r link; do printf '%s' "$link" >"$seeds/command_link/$(printf '%s' "$link" | md5sum | cut -c1-8)"; done
printf '#DO#OPEN#$DRV$%%5CDOCS%%5Ca%%20b.pdf' >"$seeds/command_link/open-drive"
printf 'http://ebook/MY%%20PAGE.HTM\0#1!#MY PAGE.HTM\xb6x!2!#MY PAGE.HTM' >"$seeds/protocol/named"

mkdir -p "$dir/crashes"
status=0
for target in archive:archive settings:settings toc_stream:toc protocol:protocol builder:archive \
  command_link:command_link; do
  name=fuzz_${target%%:*}
  corpus=$dir/corpus/$name
  mkdir -p "$corpus"
  echo "== $name, ${seconds}s"
  if ! "$dir/bin/$name" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$dir/crashes/$name-" "$corpus" "$seeds/${target##*:}" 2>"$dir/$name.log"; then
    echo "$name failed; see $dir/$name.log" >&2
    tail -n 30 "$dir/$name.log" >&2
    status=1
  fi
  grep -E '^Done' "$dir/$name.log" || true
done
exit $status
