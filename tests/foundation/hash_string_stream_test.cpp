// Stream form of the string hash table: exact bytes, round trips through
// streams and memory cursors, older versions, and every kind of truncated or
// damaged input.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "support/recording_hook.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes written(const hash_string *t) {
  FILE *f = tmpfile();
  EXPECT_EQ(write_hash_string(f, t), 1);
  Bytes out(static_cast<size_t>(ftell(f)));
  rewind(f);
  EXPECT_EQ(fread(out.data(), 1, out.size(), f), out.size());
  fclose(f);
  return out;
}

hash_string *read_bytes(const Bytes &bytes) {
  FILE *f = tmpfile();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  hash_string *t = read_hash_string(f);
  fclose(f);
  return t;
}

void put32(Bytes &b, int32_t v) {
  unsigned char at[4];
  write_int32_t_to_buffer(at, v);
  b.insert(b.end(), at, at + 4);
}

struct Node {
  std::string key;
  uint32_t length;
  uint32_t value;
  bool operator==(const Node &o) const {
    return key == o.key && length == o.length && value == o.value;
  }
};

// Buckets with their chains, head first: what a round trip must keep.
std::vector<std::pair<uint32_t, std::vector<Node>>> layout(const hash_string *t) {
  std::vector<std::pair<uint32_t, std::vector<Node>>> out;
  for (uint32_t b = 0; b < t->nb_buckets; ++b) {
    if (!t->buckets[b]) continue;
    std::vector<Node> nodes;
    for (const hs_list *n = t->buckets[b]; n; n = n->next)
      nodes.push_back({std::string(n->key, n->key_length), n->key_length, n->value});
    out.emplace_back(b, nodes);
  }
  return out;
}

// A table with collisions, every key family and the key-number mapping.
hash_string *sample_table() {
  hash_string *t = init_hash_string(0, 1);  // 11 buckets: chains form
  set_id_mapping_hash_string(t);
  for (const char *k : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta",
                        "iota", "kappa", "lambda", "mu", "nu", "xi"})
    add_if_absent_hash_string_id(k, t);
  add_elt_set_hash_string(t, 3, "ab", 77);
  add_elt_ws_hash_string(t, "z\0z", 3, 78);
  add_string_elt_hash_string(t, "beta", "not in the stream form");
  return t;
}

}  // namespace

TEST(HashStringStream, EmptyTableWritesTwentyFourBytes) {
  hash_string *t = init_hash_string(0, 0);
  Bytes expected;
  for (int32_t v : {8389273, 3, 0, 11, 100000000, 0}) put32(expected, v);
  EXPECT_EQ(written(t), expected);
  EXPECT_EQ(file_size_hash_string(t), 24u);
  free_hash_string(t);
}

TEST(HashStringStream, NodesAreWrittenWithTheirStoredLength) {
  hash_string *t = init_hash_string(0, 0);
  add_elt_hash_string(t, "ab", 5);
  Bytes expected;
  for (int32_t v : {8389273, 3, 1, 11, 7, 3}) put32(expected, v);
  expected.insert(expected.end(), {'a', 'b', 0});
  for (int32_t v : {5, 100000000, 100000000, 0}) put32(expected, v);
  EXPECT_EQ(written(t), expected);
  free_hash_string(t);
}

TEST(HashStringStream, RoundTripKeepsKeysValuesChainOrderAndKeyNumbers) {
  hash_string *t = sample_table();
  Bytes bytes = written(t);
  EXPECT_EQ(bytes.size(), file_size_hash_string(t));
  hash_string *r = read_bytes(bytes);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(layout(r), layout(t));
  EXPECT_EQ(nb_elt_hash_string(r), nb_elt_hash_string(t));
  EXPECT_EQ(r->value_strings, nullptr);  // not carried
  d_string *a = init_d_string(10), *b = init_d_string(10);
  for (uint32_t n = 0; n < 14; ++n) {
    ASSERT_EQ(get_elt_hash_string(a, n, r), 1u);
    get_elt_hash_string(b, n, t);
    EXPECT_STREQ(a->buffer, b->buffer);
    EXPECT_EQ(get_info_hash_string(a->buffer, r), get_info_hash_string(a->buffer, t));
  }
  EXPECT_EQ(get_info_set_hash_string(3, "ab", r), 77u);
  EXPECT_EQ(get_info_ws_hash_string("z\0z", 3, r), 78u);
  EXPECT_EQ(written(r), bytes);  // and writes the same bytes again
  free_d_string(a);
  free_d_string(b);
  free_hash_string(t);
  free_hash_string(r);
}

TEST(HashStringStream, ClearingATableReadFromAStreamEmptiesEveryBucket) {
  hash_string *t = sample_table();
  hash_string *r = read_bytes(written(t));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->used_capacity, 1000u);
  clear_hash_string(r);
  for (uint32_t b = 0; b < r->nb_buckets; ++b) EXPECT_EQ(r->buckets[b], nullptr);
  EXPECT_EQ(nb_elt_hash_string(r), 0u);
  add_elt_hash_string(r, "again", 1);
  EXPECT_EQ(get_info_hash_string("again", r), 1u);
  free_hash_string(t);
  free_hash_string(r);
}

TEST(HashStringStream, MemoryCursorUsesTheSameBytes) {
  hash_string *t = sample_table();
  Bytes bytes = written(t);
  Bytes buffer(bytes.size() + 8, 0xEE);
  unsigned char *w = buffer.data();
  mem_write_hash_string(&w, t);
  EXPECT_EQ(static_cast<size_t>(w - buffer.data()), bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.begin()));
  const unsigned char *r = buffer.data();
  hash_string *back = mem_read_hash_string(&r, bytes.size());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(r, buffer.data() + bytes.size());
  EXPECT_EQ(layout(back), layout(t));
  free_hash_string(back);
  free_hash_string(t);
}

TEST(HashStringStream, VersionTwoIsReadFromStreamsOnly) {
  Bytes v2;
  for (int32_t v : {8389273, 2, 1, 11, 7, 2}) put32(v2, v);
  v2.insert(v2.end(), {'a', 'b', 0});  // K + 1 bytes
  for (int32_t v : {5, 100000000, 100000000, 0}) put32(v2, v);
  hash_string *t = read_bytes(v2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->buckets[7]->key_length, 2u);  // K kept as the stored length
  EXPECT_EQ(std::string(t->buckets[7]->key), "ab");
  EXPECT_EQ(get_info_ws_hash_string("ab", 2, t), 5u);
  free_hash_string(t);

  RecordingHooks hooks;
  const unsigned char *cursor = v2.data();
  EXPECT_EQ(mem_read_hash_string(&cursor, v2.size()), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version"));
}

TEST(HashStringStream, WrongTypeAndVersionAreReported) {
  RecordingHooks hooks;
  Bytes bytes;
  for (int32_t v : {8389274, 3, 0, 11, 100000000, 0}) put32(bytes, v);
  EXPECT_EQ(read_bytes(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type"));
  EXPECT_EQ(hooks.reports().back().level, 0);
  hooks.clear();
  bytes.clear();
  for (int32_t v : {8389273, 4, 0, 11, 100000000, 0}) put32(bytes, v);
  EXPECT_EQ(read_bytes(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version"));
}

TEST(HashStringStream, EveryTruncationIsRefusedWithTheTypesMessage) {
  hash_string *t = sample_table();
  Bytes bytes = written(t);
  free_hash_string(t);
  RecordingHooks hooks;
  for (size_t n = 0; n < bytes.size(); ++n) {
    hooks.clear();
    Bytes cut(bytes.begin(), bytes.begin() + n);
    EXPECT_EQ(read_bytes(cut), nullptr) << n;
    ASSERT_EQ(hooks.count(), 1u) << n;
    const std::string &text = hooks.reports()[0].text;
    EXPECT_TRUE(text == "Incorrect file type" || text == "Unknown version" ||
                text == "Bad hash_string in file.")
        << n << ": " << text;
    // The same through a cursor that knows its bound.
    hooks.clear();
    const unsigned char *cursor = cut.data();
    EXPECT_EQ(mem_read_hash_string(&cursor, cut.size()), nullptr) << n;
  }
}

TEST(HashStringStream, DamagedCountsAndOffsetsAreRefused) {
  // Header of a table with one key "ab" in bucket 7 of 11, no mapping.
  struct Case {
    const char *what;
    std::vector<int32_t> words;
    const char *key;
    size_t key_bytes;
  };
  const Case cases[] = {
      {"key count above the nodes", {8389273, 3, 2, 11, 7, 3, -1, 5, 100000000, 100000000, 0}, "ab", 3},
      {"key count below the nodes", {8389273, 3, 0, 11, 7, 3, -1, 5, 100000000, 100000000, 0}, "ab", 3},
      {"negative key count", {8389273, 3, -1, 11, 7, 3, -1, 5, 100000000, 100000000, 0}, "ab", 3},
      {"no buckets", {8389273, 3, 1, 0, 7, 3, -1, 5, 100000000, 100000000, 0}, "ab", 3},
      {"bucket count beyond the primes", {8389273, 3, 1, 13845164, 7, 3, -1, 5, 100000000, 100000000, 0}, "ab", 3},
      {"bucket count not a spaced prime", {8389273, 3, 1, 13, 7, 3, -1, 5, 100000000, 100000000, 0}, "ab", 3},
      {"bucket beyond the count", {8389273, 3, 1, 11, 11, 3, -1, 5, 100000000, 100000000, 0}, "ab", 3},
      {"negative bucket", {8389273, 3, 1, 11, -2, 3, -1, 5, 100000000, 100000000, 0}, "ab", 3},
      {"key length past the end", {8389273, 3, 1, 11, 7, 70000, -1, 5, 100000000, 100000000, 0}, "ab", 3},
      {"key length far past the end", {8389273, 3, 1, 11, 7, 2000000000, -1, 5, 100000000, 100000000, 0}, "ab", 3},
      {"negative key length", {8389273, 3, 1, 11, 7, -3, -1, 5, 100000000, 100000000, 0}, "ab", 3},
      {"value above the range", {8389273, 3, 1, 11, 7, 3, -1, 100000001, 100000000, 100000000, 0}, "ab", 3},
      {"unknown mapping flag", {8389273, 3, 1, 11, 7, 3, -1, 5, 100000000, 100000000, 2}, "ab", 3},
      {"mapping entry outside the strings", {8389273, 3, 1, 11, 7, 3, -1, 5, 100000000, 100000000, 1, 3, 3, -1}, "ab", 3},
      {"mapping strings past the end", {8389273, 3, 1, 11, 7, 3, -1, 5, 100000000, 100000000, 1, 0, 9999}, "ab", 3},
      {"mapping strings far past the end", {8389273, 3, 1, 11, 7, 3, -1, 5, 100000000, 100000000, 1, 0, 2000000000}, "ab", 3},
      {"bucket without nodes", {8389273, 3, 0, 11, 7, 100000000, 100000000, 0}, "", 0},
  };
  RecordingHooks hooks;
  for (const Case &c : cases) {
    Bytes bytes;
    for (int32_t w : c.words) {
      if (w == -1) {
        bytes.insert(bytes.end(), c.key, c.key + c.key_bytes);
      } else {
        put32(bytes, w);
      }
    }
    hooks.clear();
    EXPECT_EQ(read_bytes(bytes), nullptr) << c.what;
    EXPECT_TRUE(hooks.saw("Bad hash_string in file.")) << c.what;
  }
}

TEST(HashStringStream, BucketsOutOfOrderOrRepeatedAreRefused) {
  RecordingHooks hooks;
  for (std::vector<int32_t> buckets : {std::vector<int32_t>{7, 3}, std::vector<int32_t>{7, 7}}) {
    Bytes bytes;
    for (int32_t v : {8389273, 3, 2, 11}) put32(bytes, v);
    for (int32_t b : buckets) {
      put32(bytes, b);
      put32(bytes, 2);
      bytes.insert(bytes.end(), {'x', 0});
      put32(bytes, 1);
      put32(bytes, 100000000);
    }
    put32(bytes, 100000000);
    put32(bytes, 0);
    EXPECT_EQ(read_bytes(bytes), nullptr);
    EXPECT_TRUE(hooks.saw("Bad hash_string in file."));
  }
}
