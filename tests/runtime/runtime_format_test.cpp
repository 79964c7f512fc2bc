// The packed runtime's pieces: the hash, the pieces' codec, the list of files and the pack.
#include <gtest/gtest.h>

#include <string>

#include "runtime/runtime_manifest.h"
#include "runtime/runtime_pack.h"
#include "runtime/runtime_pack_error.h"
#include "runtime/sha256.h"
#include "runtime/xz_chunk.h"
#include "runtime_test_pack.h"
#include "thrown_message.h"

namespace ebook {
namespace {

using testing_support::MakePackSection;
using testing_support::NoiseBytes;
using testing_support::SampleFiles;

TEST(Sha256, KnownDigests) {
  // The inputs meet the edges of the 64-byte block. At 56 bytes the 9 bytes of padding and length
  // no longer fit (56 + 9 = 65), so a second block is needed. A million bytes fill exactly 15625
  // blocks and leave the padding a block of its own.
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size();
}

TEST(Sha256, PiecesOfAnySizeGiveTheWholeDigest) {
  const std::string bytes = NoiseBytes(1000, 7);
  // The steps lie around the block size of 64 and around 56, where padding spills over, so update
  // has to join partial blocks. The last piece is usually shorter: a step of 999 gives pieces of
  // 999 bytes and 1.
  for (const size_t step : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 999u}) {
    Sha256 hash;
    for (size_t at = 0; at < bytes.size(); at += step)
      hash.update(std::string_view(bytes).substr(at, step));
    EXPECT_EQ(HexDigits(hash.finish()), Sha256Hex(bytes)) << step;
  }
}

TEST(XzChunk, UnpacksOnlyExactlyWhatWasPacked) {
  const std::string raw = NoiseBytes(100000, 3);
  const std::string packed = PackChunk(raw);
  // Shows that the codec really makes the sample smaller, so the refusals below act on compressed
  // data.
  EXPECT_LT(packed.size(), raw.size());
  std::string out(raw.size(), '\0');
  ASSERT_TRUE(UnpackChunk(packed, out.data(), out.size()));
  EXPECT_EQ(out, raw);

  std::string damaged = packed;
  // Exclusive or with a value other than zero changes the byte whatever it was.
  damaged[damaged.size() / 2] ^= 0x55;
  // One byte larger than the content, so the case that claims one byte too many still has room to
  // write into.
  std::string longer(raw.size() + 1, '\0');
  // raw_size is what the caller claims, and it must match exactly: one less and one more are both
  // refused although the packed bytes are intact.
  const struct {
    const char* what;
    std::string packed;
    size_t raw_size;
  } refused[] = {
      {"a damaged byte", damaged, raw.size()},
      {"cut short", packed.substr(0, packed.size() - 10), raw.size()},
      {"bytes after its end", packed + "x", raw.size()},
      {"a size one less", packed, raw.size() - 1},
      {"a size one more", packed, raw.size() + 1},
      {"nothing", "", raw.size()},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(UnpackChunk(c.packed, longer.data(), c.raw_size)) << c.what;
  }
}

TEST(RuntimeManifest, ReadsBackWhatItWrote) {
  // The three files cover one piece, no piece for an empty file with a blank in its name, and two
  // pieces whose sizes add up to the file's, 8 + 4 = 12.
  RuntimeManifest manifest;
  manifest.files.push_back({"ebook", true, 3, {{3, 9, std::string(64, 'a')}}});
  manifest.files.push_back({"lib/a b.so", false, 0, {}});
  manifest.files.push_back(
      {"lib/nss/c.so", false, 12, {{8, 20, std::string(64, 'b')}, {4, 7, std::string(64, 'c')}}});
  const std::string text = WriteManifest(manifest);
  const RuntimeManifest read = ParseManifest(text);
  ASSERT_EQ(read.files.size(), 3u);
  EXPECT_EQ(read.files[1].name, "lib/a b.so");
  EXPECT_TRUE(read.files[0].executable);
  EXPECT_FALSE(read.files[2].executable);
  ASSERT_EQ(read.files[2].chunks.size(), 2u);
  EXPECT_EQ(read.files[2].chunks[1].packed_size, 7u);
  // Comparing the text written again covers the fields not checked one by one above, hashes
  // included.
  EXPECT_EQ(WriteManifest(read), text);
}

TEST(RuntimeManifest, RefusesWhatCouldLeaveTheFolderOrBreakItsBounds) {
  const std::string hash(64, 'a');
  // A valid piece for a file of one byte, so that the cases using it fail for the reason they name
  // and not for a missing piece.
  const std::string one = "chunk 1 5 " + hash + "\n";
  // says is a part of the expected message. It ties each refusal to its own rule, since a case
  // could otherwise pass by breaking another one. For example, a size of 2 followed by a piece of
  // 1 byte must be reported as missing pieces.
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"another version", "ebook-runtime 2\n", "not a runtime of this version"},
      {"empty", "", "empty"},
      {"no last newline", "ebook-runtime 1\nfile 644 0 a", "no end of line"},
      {"a parent folder", "ebook-runtime 1\nfile 644 1 ../a\n" + one, "leaves the folder"},
      {"an absolute name", "ebook-runtime 1\nfile 644 1 /etc/a\n" + one, "leaves the folder"},
      {"an empty part", "ebook-runtime 1\nfile 644 1 lib//a\n" + one, "leaves the folder"},
      {"a dot part", "ebook-runtime 1\nfile 644 1 lib/./a\n" + one, "leaves the folder"},
      {"a control byte", "ebook-runtime 1\nfile 644 1 a\tb\n" + one, "leaves the folder"},
      {"a name twice", "ebook-runtime 1\nfile 644 1 a\n" + one + "file 644 1 a\n" + one, "twice"},
      {"a file where a folder is",
       "ebook-runtime 1\nfile 644 1 lib\n" + one + "file 644 1 lib/a\n" + one,
       "where a folder must be"},
      {"a mode other than two", "ebook-runtime 1\nfile 4755 1 a\n" + one, "unknown mode"},
      {"pieces short of the size", "ebook-runtime 1\nfile 644 2 a\n" + one, "missing pieces"},
      {"pieces past the size", "ebook-runtime 1\nfile 644 1 a\nchunk 2 5 " + hash + "\n",
       "out of bounds"},
      {"a piece of no file", "ebook-runtime 1\n" + one, "a piece of no file"},
      {"a huge piece", "ebook-runtime 1\nfile 644 100000000 a\nchunk 100000000 5 " + hash + "\n",
       "out of bounds"},
      {"a huge file", "ebook-runtime 1\nfile 644 99999999999 a\n", "out of bounds"},
      {"a leading zero", "ebook-runtime 1\nfile 644 01 a\n" + one, "out of bounds"},
      {"a damaged hash", "ebook-runtime 1\nfile 644 1 a\nchunk 1 5 " + std::string(64, 'G') + "\n",
       "damaged hash"},
      {"an unknown line", "ebook-runtime 1\nlink a b\n", "unknown line"},
  };
  for (const auto& c : cases) {
    // If nothing were thrown, the expected words would have to be found in whatever text
    // ThrownMessage returns, so the message is printed on failure.
    const std::string message =
        testing_support::ThrownMessage<RuntimePackError>([&] { ParseManifest(c.text); });
    EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
  }
}

TEST(RuntimePack, GivesEachPieceItsBytesAndRefusesAnyOtherLength) {
  const std::string section = MakePackSection(SampleFiles());
  const RuntimePack pack = ReadRuntimePack(section);
  ASSERT_EQ(pack.manifest.files.size(), SampleFiles().size());
  // pieces runs parallel to manifest.files: the first index is the file and the second the piece
  // within it.
  EXPECT_EQ(pack.pieces[1].size(), 2u);  // one file of two pieces
  EXPECT_TRUE(pack.pieces[3].empty());   // the empty file has none
  // The pack's hash is taken over the manifest's text. That text lists the hash of each piece, so
  // changed content gives another hash and another folder name.
  EXPECT_EQ(pack.hash, Sha256Hex(pack.manifest_text));
  // The buffer gets its size from the manifest, as UnpackChunk takes exactly the length stated
  // there.
  std::string out(pack.manifest.files[1].chunks[1].raw_size, '\0');
  EXPECT_TRUE(UnpackChunk(pack.pieces[1][1], out.data(), out.size()));

  std::string huge_manifest = section;
  // Changes the header in a copy, so the length it states for the manifest reaches beyond the
  // section; the other cases still start from the intact one.
  huge_manifest[15] = '\x7f';
  // The section must end exactly where its last piece does, so one byte less and one byte more are
  // both refused. The last case replaces two bytes by two others and keeps the length, so the
  // start of the section must be what gives it away.
  const struct {
    const char* what;
    std::string section;
  } refused[] = {
      {"cut in its pieces", section.substr(0, section.size() - 1)},
      {"a byte more", section + "x"},
      {"cut in its header", section.substr(0, 10)},
      {"a manifest past its end", huge_manifest},
      {"another format", "MZ" + section.substr(2)},
  };
  for (const auto& c : refused) {
    EXPECT_THROW(ReadRuntimePack(c.section), RuntimePackError) << c.what;
  }
}

}  // namespace
}  // namespace ebook
