// The limits every route keeps alike (element depth, attributes per
// element, entity depth and expansion), at and past each limit, and the
// memory a long value or text run costs the engine's parser, counted
// through the engine's allocation hooks.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <string>

#include "foundation/hooks.h"
#include "readers_support.h"
#include "support/recording_hook.h"
#include "support/test_names.h"

using readers_test::suite_engine;

namespace {

std::string nested(int levels) {
  std::string xml;
  for (int i = 0; i < levels; ++i) xml += "<a>";
  xml += "x";
  for (int i = 0; i < levels; ++i) xml += "</a>";
  return xml;
}

std::string wide(int attributes) {
  std::string xml = "<a";
  for (int i = 0; i < attributes; ++i) xml += " k" + std::to_string(i) + "='" + std::to_string(i) + "'";
  return xml + ">x</a>";
}

// References `levels` deep: e1 refers to e2 and so on.
std::string entity_chain(int levels) {
  std::string xml = "<!DOCTYPE a [";
  for (int i = 1; i <= levels; ++i)
    xml += "<!ENTITY e" + std::to_string(i) + " \"" +
           (i < levels ? "&e" + std::to_string(i + 1) + ";" : std::string("x")) + "\">";
  return xml + "]><a>&e1;</a>";
}

// `uses` references to an entity of 1,024 bytes, in a text short enough
// that its expansion limit is 1 MiB.
std::string expansion(int uses) {
  std::string xml = "<!DOCTYPE a [<!ENTITY k \"" + std::string(1024, 'k') + "\">]><a>";
  for (int i = 0; i < uses; ++i) xml += "&k;";
  return xml + "</a>";
}

struct limit_case {
  const char *name;
  std::string xml;
  const char *message;  // null where the text is read
};

const limit_case kLimits[] = {
    {"depth_9999", nested(9999), nullptr},
    {"depth_10000", nested(10000), nullptr},
    {"depth_10001", nested(10001), "Elements nested deeper than 10000 levels.\n"},
    {"depth_past_libxml2_default", nested(300), nullptr},
    {"attributes_1024", wide(1024), nullptr},
    {"attributes_1025", wide(1025), "Element a has more than 1024 attributes.\n"},
    {"attributes_200000", wide(200000), "Element a has more than 1024 attributes.\n"},
    {"entities_40_deep", entity_chain(40), nullptr},
    {"entities_41_deep", entity_chain(41), "Entities nested deeper than 40 levels.\n"},
    {"expansion_at_the_limit", expansion(1024), nullptr},
    {"expansion_past_the_limit", expansion(1025),
     "Entity references expand to more than 1048576 bytes.\n"},
};

class Limits : public ::testing::TestWithParam<limit_case> {};

using parse_route = int32_t (*)(doc_xml *, const char *, const options_xml *);

TEST_P(Limits, HoldAlikeOnEveryRoute) {
  const limit_case &c = GetParam();
  RecordingHooks hooks;
  nxml_doc *doc = init_nxml_doc();
  doc_xml *ours = init_doc_xml();
  doc_xml *theirs = init_doc_xml();
  options_xml *o = init_options_xml();
  set_require_header_options_xml(o, 0);
  const int32_t expected = c.message == nullptr ? 1 : 0;
  EXPECT_EQ(parse_doc_nxml(doc, c.xml.c_str(), suite_engine()), expected);
  EXPECT_EQ(parse_with_options_xml(ours, c.xml.c_str(), o), expected);
  EXPECT_EQ(parse_with_options_xml_libxml(theirs, c.xml.c_str(), o), expected);
  if (c.message == nullptr) {
    EXPECT_EQ(hooks.count(), 0u);
    EXPECT_TRUE(readers_test::dump(ours) == readers_test::dump(theirs));
  } else {
    ASSERT_EQ(hooks.count(), 3u);
    for (const HookReport &r : hooks.reports()) EXPECT_EQ(r.text, c.message);
  }
  free_options_xml(o);
  free_doc_xml(theirs);
  free_doc_xml(ours);
  rm_nxml_doc(doc, 0);
}

INSTANTIATE_TEST_SUITE_P(Xml, Limits, ::testing::ValuesIn(kLimits),
                         quv_test::named_by<&limit_case::name>);

// The bytes the engine holds through its allocation hooks: now and at most.
struct held_bytes {
  static inline int64_t now = 0;
  static inline int64_t most = 0;
  static void *alloc(size_t n) {
    void *p = malloc(n);
    if (p != nullptr) add(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
  }
  static void *grow(void *p, size_t n) {
    const auto before = static_cast<int64_t>(p != nullptr ? malloc_usable_size(p) : 0);
    void *q = realloc(p, n);
    if (q != nullptr) add(static_cast<int64_t>(malloc_usable_size(q)) - before);
    return q;
  }
  static void release(void *p) {
    if (p != nullptr) now -= static_cast<int64_t>(malloc_usable_size(p));
    free(p);
  }
  static void add(int64_t n) {
    now += n;
    most = std::max(most, now);
  }
};

// The most the parse of the text holds beyond what it held before.
int64_t peak_of_parse(const std::string &xml) {
  nxml_doc *doc = init_nxml_doc();
  EXPECT_EQ(parse_doc_nxml(doc, "<a b='c'>d</a>", suite_engine()), 1);
  held_bytes::now = held_bytes::most = 0;
  set_extern_malloc(held_bytes::alloc, held_bytes::grow, held_bytes::release);
  EXPECT_EQ(parse_doc_nxml(doc, xml.c_str(), suite_engine()), 1);
  reset_extern_malloc();
  rm_nxml_doc(doc, 0);
  return held_bytes::most;
}

struct long_case {
  const char *name;
  const char *before;
  const char *after;
};

class LongRuns : public ::testing::TestWithParam<long_case> {};

// A long value or text run is held by the document and at most once more by
// the parse (a chunk's copy): the parse holds no token copy of it and does
// not double it. Beyond the scratch of one chunk's tokens, a longer run
// costs less than three times its extra bytes.
TEST_P(LongRuns, CostLessThanThreeTimesTheirLength) {
  std::string tail;  // past one chunk, so that the long run's chunk is a copy
  while (tail.size() < 100000) tail += "<b k='v'>tail</b>\n";
  int64_t peaks[2];
  const size_t sizes[2] = {size_t{1} << 20, size_t{9} << 20};
  for (int i = 0; i < 2; ++i) {
    const std::string xml = "<r>" + std::string(GetParam().before) + std::string(sizes[i], 'y') +
                            GetParam().after + tail + "</r>";
    peaks[i] = peak_of_parse(xml);
  }
  EXPECT_LT(peaks[1] - peaks[0], static_cast<int64_t>(3 * (sizes[1] - sizes[0])))
      << peaks[0] << " " << peaks[1];
}

const long_case kLong[] = {
    {"attribute_value", "<a x='", "'>t</a>"},
    {"text_run", "<a>", "</a>"},
};

INSTANTIATE_TEST_SUITE_P(Xml, LongRuns, ::testing::ValuesIn(kLong),
                         quv_test::named_by<&long_case::name>);

}  // namespace
