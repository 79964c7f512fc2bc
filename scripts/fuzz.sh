#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, default 20),
# starting from seeds taken from the sample book (needs build/bin/ebook-build). Crashes leave
# their input in build-fuzz/crashes/. EBOOK_FUZZ_DIR and EBOOK_FUZZ_BUILDER name another build
# folder and another ebook-build.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
dir=${EBOOK_FUZZ_DIR:-build-fuzz}
builder=${EBOOK_FUZZ_BUILDER:-build/bin/ebook-build}

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
  -DCMAKE_CXX_COMPILER=clang++ -DEBOOK_FUZZ=ON -DEBOOK_CORE_ONLY=ON -DEBOOK_TESTS=OFF -DEBOOK_BENCH=OFF \
  -DEBOOK_WERROR=ON >/dev/null
cmake --build "$dir" -j"$(nproc)"

# Seeds: the sample book's records, its archive cut off the viewer it was built onto (the builder
# takes nothing but a viewer) so that it stands alone, cut into single records, and its settings
# text and table-of-contents stream; then the whole book and the large and hostile books and
# settings of scripts/fuzz-seeds.py.
seeds=$dir/seeds
rm -rf "$seeds" && mkdir -p "$seeds"/protocol
viewer=$(dirname "$builder")/ebook
"$builder" build examples/sample-book -o "$dir/sample-book" --viewer "$viewer" >/dev/null
tail -c +$(($(stat -c %s "$viewer") + 1)) "$dir/sample-book" >"$dir/bare-archive"
scripts/fuzz-seeds.py "$dir/bare-archive" "$seeds"
printf 'http://ebook/1.htm' >"$seeds/protocol/url"
{ printf 'http://ebook/INDEX.HTM\0' && cat "$seeds/archive/whole-book"; } >"$seeds/protocol/whole-book"
{ printf 'http://ebook/PAST.HTM\0' && cat "$seeds/archive/inflate-past-bound"; } >"$seeds/protocol/past-bound"
mkdir -p "$seeds/command_link"
grep -aoh 'href="[^"]*#DO#[^"]*"' examples/sample-book/*.htm | sed 's/^href="//; s/"$//' |
  while read -r link; do printf '%s' "$link" >"$seeds/command_link/$(printf '%s' "$link" | md5sum | cut -c1-8)"; done
printf '#DO#OPEN#$DRV$%%5CDOCS%%5Ca%%20b.pdf' >"$seeds/command_link/open-drive"
# A bookmark of an extracted page as earlier viewers stored it, with escapes in its name.
printf 'file:///tmp/TMP1-2/A%%23DO%%23%%C3%%A9.HTM#x\0b.htm' >"$seeds/command_link/file-bookmark"
printf 'http://ebook/MY%%20PAGE.HTM\0#1!#MY PAGE.HTM\xb6x!2!#MY PAGE.HTM' >"$seeds/protocol/named"

mkdir -p "$seeds/pages"
cp examples/sample-book/*.htm examples/sample-book/*.css "$seeds/pages/" 2>/dev/null || true
# The documents an import reads: the sample's pages, navigation lists, an NCX, a SUMMARY.md.
mkdir -p "$seeds/import"
cp examples/sample-book/*.htm "$seeds/import/"
printf '<nav epub:type="toc"><ol><li><a href="a.xhtml#x">A</a><ol><li><span>B</span></li></ol></li></ol></nav>' >"$seeds/import/nav"
printf '<navMap><navPoint><navLabel><text>A</text></navLabel><content src="a.html"/><navPoint><navLabel><text>B</text></navLabel><content src="b.html#c"/></navPoint></navPoint></navMap>' >"$seeds/import/ncx"
printf '# Summary\n[Intro](README.md)\n# Part\n- [One](one.md)\n    - [Two](two/two.md#x)\n    - [Draft]()\n' >"$seeds/import/summary"
printf '<UL><LI><OBJECT type="text/sitemap"><param name="Name" value="A"><param name="Local" value="a.htm"></OBJECT><UL><LI><OBJECT><param name="Name" value="B"></OBJECT></UL></UL>' >"$seeds/import/hhc"

# Small portable books, cut short too, for the launcher's reading of its own file.
mkdir -p "$seeds/book_runtime"
"$dir/bin/make_book_runtime_seeds" /bin/true "$seeds/book_runtime"

mkdir -p "$dir/crashes"
tmp=$(cd "$dir" && pwd)/tmp
status=0
# target:seed folder. Whole books go to the targets that take a book file, up to 1 MB; the settings
# targets get a dictionary of the keys.
for target in archive:archive settings:settings window_settings:settings toc_stream:toc \
  protocol:protocol builder:archive page_extraction:archive command_link:command_link \
  page_links:pages import_readers:import book_runtime:book_runtime search_choices:pages \
  search_index:pages; do
  name=fuzz_${target%%:*}
  seed=${target##*:}
  options=(-max_len=65536)
  [[ $seed == archive || $seed == book_runtime ]] && options=(-max_len=1048576)
  # A book each input, written out and read back: small ones keep them at a hundred a second.
  [[ $name == fuzz_builder || $name == fuzz_page_extraction ]] && options=(-max_len=65536)
  # A book and its search index each input, searched for every text with and without it.
  [[ $name == fuzz_search_index ]] && options=(-max_len=8192)
  [[ $seed == settings ]] && options+=(-dict="$seeds/settings.dict")
  corpus=$dir/corpus/$name
  mkdir -p "$corpus"
  # A temporary folder of the run's own: page folders and the builder's files go there.
  rm -rf "${tmp:?}/$name" && mkdir -p "$tmp/$name"
  echo "== $name, ${seconds}s"
  if ! TMPDIR=$tmp/$name "$dir/bin/$name" -max_total_time="$seconds" "${options[@]}" \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/crashes/$name-" "$corpus" \
    "$seeds/$seed" 2>"$dir/$name.log"; then
    echo "$name failed; see $dir/$name.log" >&2
    tail -n 30 "$dir/$name.log" >&2
    status=1
  fi
  rm -rf "${tmp:?}/$name"
  grep -E '^Done' "$dir/$name.log" || true
done
exit $status
