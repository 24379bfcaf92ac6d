// Huffman-coded text, in memory and kept on file: the same characters for
// every request, requests at the edges, and the readers' refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "support/recording_hook.h"
#include "thesaurus/thesaurus/hf_text.h"
#include "thesaurus/thesaurus/itext.h"

namespace {

struct DStr {
  d_string *s = init_d_string(16);
  ~DStr() { free_d_string(s); }
  std::string str() const { return std::string(s->buffer, s->length); }
};

// A text in which most bytes are one letter, so the others get code words
// far longer than 8 bits: entries made of them need more than one byte of
// bits per character.
std::string skewed_text() {
  std::string text(20000, 'a');
  for (int c = 1; c < 256; ++c)
    if (c != 'a') text += static_cast<char>(c);
  text += "|long entry:";
  for (int c = 200; c < 255; ++c) text += static_cast<char>(c);
  text += "\n";
  return text;
}

struct Built {
  hf_text *text = nullptr;
  std::vector<uint32_t> positions;
};

Built build(const std::string &bytes, const std::vector<uint64_t> &offsets) {
  Built b;
  b.positions.resize(offsets.size());
  b.text = build_hf_text(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                         offsets.data(), static_cast<uint32_t>(offsets.size()), b.positions.data());
  return b;
}

// The body in an unnamed file, positioned at its start.
FILE *stored(const hf_text *text) {
  FILE *f = tmpfile();
  write_hf_text(f, text);
  rewind(f);
  return f;
}

TEST(HuffmanText, BitPositionsFollowTheCodeLengths) {
  const std::string bytes = "key\talt1,alt2\nother\tx\n";
  Built b = build(bytes, {0, 14});
  ASSERT_NE(b.text, nullptr);
  uint64_t bits = 0;
  for (size_t i = 0; i < 14; ++i) bits += encode_length_hf_ascii(bytes[i], b.text->code);
  EXPECT_EQ(b.positions[0], 0u);
  EXPECT_EQ(b.positions[1], bits);
  DStr out;
  EXPECT_EQ(get_d_string_hf_text(b.text, out.s, b.positions[1], 8), 8);
  EXPECT_EQ(out.str(), "other\tx\n");
  rm_hf_text(b.text);
}

struct Request {
  const char *name;
  uint64_t offset;  // byte offset in the text, or the text's size and beyond
  int32_t n;
};

class OnFileAgrees : public ::testing::TestWithParam<Request> {};

// The on-file form answers every request as the in-memory one, entries of
// long code words included (it loads what n characters need).
TEST_P(OnFileAgrees, SameCharacters) {
  const std::string bytes = skewed_text();
  const Request r = GetParam();
  const uint64_t offset = std::min<uint64_t>(r.offset, bytes.size());
  Built b = build(bytes, {offset});
  ASSERT_NE(b.text, nullptr);
  uint32_t position = b.positions[0];
  if (r.offset > bytes.size()) position = 8 * b.text->bits->byte_size + 5;
  FILE *f = stored(b.text);
  hf_text_file *on_file = read_hf_text_file_from_hf_text(f);
  ASSERT_NE(on_file, nullptr);
  DStr a, c;
  const int32_t na = get_d_string_hf_text(b.text, a.s, position, r.n);
  const int32_t nc = get_d_string_hf_text_file(on_file, c.s, position, r.n);
  EXPECT_EQ(na, nc);
  EXPECT_EQ(a.str(), c.str());
  if (r.offset <= bytes.size()) {
    const std::string expected = bytes.substr(offset, static_cast<size_t>(r.n));
    EXPECT_EQ(a.str().substr(0, expected.size()), expected);
    if (offset + r.n <= bytes.size()) {
      EXPECT_EQ(na, r.n);
    }
  } else {
    EXPECT_EQ(na, 0);
    EXPECT_EQ(a.str(), "");
  }
  rm_hf_text_file(on_file);
  fclose(f);
  rm_hf_text(b.text);
}

const std::string kSkew = skewed_text();
INSTANTIATE_TEST_SUITE_P(
    Requests, OnFileAgrees,
    ::testing::Values(Request{"start", 0, 10}, Request{"none_asked", 0, 0},
                      Request{"rare_bytes", 20000, 100},
                      Request{"long_entry", kSkew.find('|'), 70},
                      Request{"last_byte", kSkew.size() - 1, 5},
                      Request{"at_end", kSkew.size(), 5},
                      Request{"past_the_bits", kSkew.size() + 1, 5}),
    [](const auto &info) { return std::string(info.param.name); });

// A line request ends after its stop character in both forms; without one
// it runs to n characters or the end of the bits.
TEST(HuffmanText, LineRequestsEndAtTheStop) {
  const std::string bytes = skewed_text() + "one\ntwo\n";
  const uint64_t one = bytes.size() - 8;
  Built b = build(bytes, {one});
  FILE *f = stored(b.text);
  hf_text_file *on_file = read_hf_text_file_from_hf_text(f);
  ASSERT_NE(on_file, nullptr);
  struct Line {
    int32_t n, stop;
    const char *expected;
  };
  for (const Line l : {Line{100, '\n', "one\n"}, Line{2, '\n', "on"}, Line{100, 'w', "one\ntw"},
                       Line{100, -1, "one\ntwo\n"}}) {
    DStr a, c;
    const int32_t na = get_line_hf_text(b.text, a.s, b.positions[0], l.n, l.stop);
    const int32_t nc = get_line_hf_text_file(on_file, c.s, b.positions[0], l.n, l.stop);
    EXPECT_EQ(a.str().substr(0, std::strlen(l.expected)), l.expected) << l.stop;
    EXPECT_EQ(na, nc);
    EXPECT_EQ(a.str(), c.str());
    if (l.stop >= 0) {
      EXPECT_EQ(a.str(), l.expected);
    }
  }
  // Requests far longer than a load's chunk agree too.
  Built whole = build(bytes, {0});
  DStr a, c;
  EXPECT_EQ(get_d_string_hf_text(whole.text, a.s, 0, 30000),
            get_d_string_hf_text_file(on_file, c.s, 0, 30000));
  EXPECT_EQ(a.str().substr(0, bytes.size()), bytes);
  EXPECT_EQ(a.str(), c.str());
  rm_hf_text(whole.text);
  rm_hf_text_file(on_file);
  fclose(f);
  rm_hf_text(b.text);
}

TEST(HuffmanText, OnFileTextKeepsItsOwnStream) {
  Built b = build("alpha\tbeta\n", {0});
  FILE *f = stored(b.text);
  hf_text_file *on_file = read_hf_text_file_from_hf_text(f);
  ASSERT_NE(on_file, nullptr);
  fclose(f);  // the reader's stream is gone; the text has its own
  DStr out;
  EXPECT_EQ(get_d_string_hf_text_file(on_file, out.s, 0, 11), 11);
  EXPECT_EQ(out.str(), "alpha\tbeta\n");
  rm_hf_text_file(on_file);
  rm_hf_text(b.text);
}

TEST(HuffmanText, OnFileTextWritesTheSameBody) {
  Built b = build("one\ttwo,three\n", {0});
  FILE *f = stored(b.text);
  hf_text_file *on_file = read_hf_text_file_from_hf_text(f);
  ASSERT_NE(on_file, nullptr);
  FILE *again = tmpfile();
  write_hf_text_file(again, on_file);
  rewind(f);
  rewind(again);
  std::string first, second;
  for (int c; (c = fgetc(f)) != EOF;) first += static_cast<char>(c);
  for (int c; (c = fgetc(again)) != EOF;) second += static_cast<char>(c);
  EXPECT_EQ(first, second);
  fclose(again);
  rm_hf_text_file(on_file);
  fclose(f);
  rm_hf_text(b.text);
}

// A stored body with one word changed, or cut.
struct Damage {
  const char *name;
  long word;       // index of the int32 word replaced, or -1
  int32_t value;
  long cut;        // bytes cut from the end, or 0
  const char *message;
};

class DamagedBody : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedBody, BothReadersRefuse) {
  const Damage d = GetParam();
  Built b = build("some\tentry\n", {0});
  FILE *f = stored(b.text);
  std::string bytes;
  for (int c; (c = fgetc(f)) != EOF;) bytes += static_cast<char>(c);
  fclose(f);
  if (d.word >= 0) kx_put_le32(reinterpret_cast<unsigned char *>(&bytes[4 * d.word]), d.value);
  if (d.cut > 0) bytes.resize(bytes.size() - d.cut);
  for (int onfile = 0; onfile < 2; ++onfile) {
    RecordingHooks hooks;
    FILE *g = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), g);
    rewind(g);
    if (onfile) {
      EXPECT_EQ(read_hf_text_file_from_hf_text(g), nullptr);
    } else {
      EXPECT_EQ(read_hf_text(g), nullptr);
    }
    EXPECT_TRUE(hooks.saw(d.message)) << (onfile ? "on file" : "in memory");
    fclose(g);
  }
  rm_hf_text(b.text);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, DamagedBody,
    ::testing::Values(Damage{"type_word", 0, 30294, 0, "Incorrect file type."},
                      Damage{"version", 1, 2, 0, "Unknown version."},
                      Damage{"code_magic", 2, 7, 0, "The input file is of incorrect type."},
                      Damage{"bits_cut", -1, 0, 3, "Bad bit_vector in file."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HuffmanText, OnFileTextRefusesAStreamWithoutFile) {
  Built b = build("entry\n", {0});
  FILE *f = stored(b.text);
  std::string bytes;
  for (int c; (c = fgetc(f)) != EOF;) bytes += static_cast<char>(c);
  fclose(f);
  FILE *memory = fmemopen(bytes.data(), bytes.size(), "rb");
  RecordingHooks hooks;
  EXPECT_EQ(read_hf_text_file_from_hf_text(memory), nullptr);
  EXPECT_TRUE(hooks.saw("The on-file Huffman text needs a seekable file."));
  fclose(memory);
  rm_hf_text(b.text);
}

}  // namespace
