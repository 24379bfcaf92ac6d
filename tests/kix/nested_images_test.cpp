// The images of the records an index image nests, made on their own: into
// a zero-filled buffer and at a stream position, each as long as its mem_
// function says (the end aligned to 8), nothing for a missing argument or
// a failed write.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fst/layouts/codes/bit_vector.h"
#include "foundation/hooks.h"
#include "kix/field_mapping.h"
#include "kix/kix_concordance.h"
#include "kix/kix_docs.h"
#include "kix/kix_image.h"

namespace {

struct ImageCase {
  const char *name;
  std::function<uint64_t()> mem;
  std::function<uint64_t(void *)> to_buffer;
  std::function<uint64_t(FILE *)> to_stream;
};

void expectImages(const ImageCase &c) {
  SCOPED_TRACE(c.name);
  const uint64_t size = c.mem();
  ASSERT_GT(size, 0u);
  EXPECT_EQ(size % 8, 0u);
  std::vector<uint64_t> buffer(size / 8 + 1, 0);
  EXPECT_EQ(c.to_buffer(buffer.data()), size);
  EXPECT_EQ(c.to_buffer(nullptr), 0u);
  // Eight bytes before the image (an image starts at a multiple of 8):
  // its length counts from its own start.
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  fputs("abcdefgh", f);
  EXPECT_EQ(c.to_stream(f), size);
  fseek(f, 0, SEEK_END);
  EXPECT_EQ(static_cast<uint64_t>(ftell(f)), 8 + size);
  fclose(f);
  EXPECT_EQ(c.to_stream(nullptr), 0u);
  // A stream that takes no writes gives nothing.
  FILE *read_only = fopen("/dev/null", "rb");
  ASSERT_NE(read_only, nullptr);
  EXPECT_EQ(c.to_stream(read_only), 0u);
  fclose(read_only);
}

TEST(NestedImages, DocsMappingAndConcordanceAreAsLongAsTheirMemSays) {
  kix_docs *d = init_kix_docs();
  const int32_t types[3] = {0, 1, 2};
  // Lengths that leave the pieces unaligned.
  add_vdoc_kix_docs(d, "u", "n=1", 1, types, 3, nullptr, 0);
  add_vdoc_kix_docs(d, "a longer url", "i", 2, types, 1, nullptr, 0);
  field_mapping *m = init_field_mapping();
  kix_concordance *ccd = init_kix_concordance();
  ccd->coder = make_coder_kix_concordance("abcde");
  ccd->nb_entries = 3;
  ccd->offsets = static_cast<uint64_t *>(kx_alloc0(3 * sizeof(uint64_t)));
  ccd->offsets[1] = 5;
  ccd->offsets[2] = 9;
  ccd->total_length = 13;
  const ImageCase cases[] = {
      {"docs", [&] { return mem_kix_docs(d); }, [&](void *b) { return serialize_kix_docs(b, d); },
       [&](FILE *f) { return serialize_to_file_kix_docs(f, d); }},
      {"field mapping", [&] { return mem_field_mapping(m); },
       [&](void *b) { return serialize_field_mapping(b, m); },
       [&](FILE *f) { return serialize_to_file_field_mapping(f, m); }},
      {"concordance", [&] { return mem_kix_concordance(ccd); },
       [&](void *b) { return serialize_kix_concordance(b, ccd); },
       [&](FILE *f) { return serialize_to_file_kix_concordance(f, ccd); }},
  };
  for (const ImageCase &c : cases) expectImages(c);
  EXPECT_EQ(serialize_kix_docs(nullptr, nullptr), 0u);
  rm_kix_concordance(ccd, 0);
  rm_field_mapping(m, 0);
  rm_kix_docs(d, 0);
}

}  // namespace
