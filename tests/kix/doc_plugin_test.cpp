// Document preprocessor plug-ins over real pipes (a peer program built on
// the plug-in side of the same code) and both sides of the wire over
// streams: results, inner NULs, refused and broken answers, bad lengths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "kix/doc_plugin.h"
#include "support/recording_hook.h"

namespace {

const std::string kPeer = KIX_PLUGIN_PEER;

d_string *text_of(const std::string &bytes) {
  d_string *s = init_d_string(bytes.size() + 1);
  memcpy_d_string(s, bytes.data(), bytes.size());
  return s;
}

std::string bytes_of(const d_string *s) { return std::string(s->buffer, s->length); }

struct Plugin {
  explicit Plugin(const std::string &mode) {
    p = open_kix_doc_preprocessor_plugin((kPeer + " " + mode).c_str());
  }
  ~Plugin() { close_kix_doc_preprocessor_plugin(p); }
  kix_doc_preprocessor_plugin *p;
};

TEST(DocPlugin, ConvertsDocumentsOneAfterAnother) {
  Plugin plugin("describe");
  ASSERT_NE(plugin.p, nullptr);
  EXPECT_EQ(plugin.p->greeting, 1);
  d_string *out = init_d_string(8);
  for (const std::string content : {"first", "", "third one"}) {
    d_string *in = text_of(content);
    EXPECT_EQ(apply_kix_doc_preprocessor_plugin(plugin.p, "pdf", in, out), 2);
    EXPECT_EQ(bytes_of(out), "pdf|" + std::to_string(content.size()) + "|" + content);
    free_d_string(in);
  }
  free_d_string(out);
}

TEST(DocPlugin, ContentAndAnswerWithInnerNulsTravelWhole) {
  const std::string pdf("%PDF\0\x01\xff\0tail", 13);
  Plugin identity("identity");
  ASSERT_NE(identity.p, nullptr);
  d_string *in = text_of(pdf), *out = init_d_string(8);
  EXPECT_EQ(apply_kix_doc_preprocessor_plugin(identity.p, "pdf", in, out), 1);
  EXPECT_EQ(bytes_of(out), pdf);

  Plugin nul("inner_nul");
  ASSERT_NE(nul.p, nullptr);
  EXPECT_EQ(apply_kix_doc_preprocessor_plugin(nul.p, "pdf", in, out), 1);
  EXPECT_EQ(bytes_of(out), std::string("ab\0cd", 5));
  free_d_string(in);
  free_d_string(out);
}

TEST(DocPlugin, ALargeDocumentTravelsWhole) {
  std::string big(5 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  Plugin identity("identity");
  ASSERT_NE(identity.p, nullptr);
  d_string *in = text_of(big), *out = init_d_string(8);
  EXPECT_EQ(apply_kix_doc_preprocessor_plugin(identity.p, "bin", in, out), 1);
  EXPECT_TRUE(bytes_of(out) == big);
  free_d_string(in);
  free_d_string(out);
}

TEST(DocPlugin, AResultOfZeroLeavesTheOutput) {
  Plugin plugin("refuse");
  ASSERT_NE(plugin.p, nullptr);
  d_string *in = text_of("doc"), *out = text_of("before");
  EXPECT_EQ(apply_kix_doc_preprocessor_plugin(plugin.p, "pdf", in, out), 0);
  EXPECT_EQ(bytes_of(out), "before");
  // A refusal keeps the conversation going.
  EXPECT_EQ(plugin.p->broken, 0);
  EXPECT_EQ(apply_kix_doc_preprocessor_plugin(plugin.p, "pdf", in, out), 0);
  free_d_string(in);
  free_d_string(out);
}

class DocPluginBrokenAnswer : public ::testing::TestWithParam<const char *> {};

TEST_P(DocPluginBrokenAnswer, GivesZeroLeavesTheOutputAndClosesThePlugin) {
  Plugin plugin(GetParam());
  ASSERT_NE(plugin.p, nullptr);
  d_string *in = text_of("doc"), *out = text_of("before");
  EXPECT_EQ(apply_kix_doc_preprocessor_plugin(plugin.p, "pdf", in, out), 0);
  EXPECT_EQ(bytes_of(out), "before");
  EXPECT_EQ(plugin.p->broken, 1);
  EXPECT_EQ(plugin.p->to_plugin, nullptr);
  EXPECT_EQ(apply_kix_doc_preprocessor_plugin(plugin.p, "pdf", in, out), 0);
  free_d_string(in);
  free_d_string(out);
}

INSTANTIATE_TEST_SUITE_P(Peers, DocPluginBrokenAnswer,
                         ::testing::Values("negative", "huge", "short", "silent"));

TEST(DocPlugin, AProgramThatCannotStartGivesNothing) {
  EXPECT_EQ(open_kix_doc_preprocessor_plugin("/nonexistent/converter -x"), nullptr);
  RecordingHooks hooks;
  EXPECT_EQ(open_kix_doc_preprocessor_plugin(""), nullptr);
  EXPECT_TRUE(hooks.saw("Didn't pass any filename to execute")) << hooks.count();
}

// ---- the wire over streams

void put(FILE *f, int32_t v) { fwrite(&v, 4, 1, f); }
void put_text(FILE *f, const std::string &t) {
  put(f, static_cast<int32_t>(t.size()));
  fwrite(t.data(), 1, t.size(), f);
}

FILE *stream_of(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

std::string all_of(FILE *f) {
  rewind(f);
  std::string s;
  int c;
  while ((c = getc(f)) != EOF) s.push_back(static_cast<char>(c));
  return s;
}

std::string le(int32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }

struct AnswerCase {
  const char *what;
  std::string bytes;
  int32_t result;
  int32_t broken;
  std::string out;  // "before" when untouched
};

class PluginAnswerReader : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PluginAnswerReader, ChecksTheLengthBeforeUse) {
  const AnswerCase &c = GetParam();
  FILE *f = stream_of(c.bytes);
  d_string *out = text_of("before");
  int32_t broken = -1;
  EXPECT_EQ(read_answer_kix_doc_preprocessor_plugin(f, out, &broken), c.result) << c.what;
  EXPECT_EQ(broken, c.broken) << c.what;
  EXPECT_EQ(bytes_of(out), c.out) << c.what;
  free_d_string(out);
  fclose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PluginAnswerReader,
    ::testing::Values(AnswerCase{"text", le(3) + le(2) + "ok", 3, 0, "ok"},
                      AnswerCase{"empty text", le(1) + le(0), 1, 0, ""},
                      AnswerCase{"inner nul", le(1) + le(3) + std::string("a\0b", 3), 1, 0,
                                 std::string("a\0b", 3)},
                      AnswerCase{"refused", le(0) + "ignored", 0, 0, "before"},
                      AnswerCase{"nothing", "", 0, 1, "before"},
                      AnswerCase{"short result", "\x01\x00", 0, 1, "before"},
                      AnswerCase{"no length", le(1), 0, 1, "before"},
                      AnswerCase{"negative length", le(1) + le(-1) + "abc", 0, 1, "before"},
                      AnswerCase{"length past the limit", le(1) + le(KIX_PLUGIN_MAX_TEXT + 1), 0,
                                 1, "before"},
                      AnswerCase{"huge length, few bytes", le(1) + le(INT32_MAX) + "abc", 0, 1,
                                 "before"},
                      AnswerCase{"short text", le(1) + le(10) + "abc", 0, 1, "before"}));

// A stream that gives its header, then NUL bytes without end, and counts
// what was taken from it.
struct endless {
  std::string header;
  uint64_t taken = 0;
};

ssize_t endless_read(void *cookie, char *buffer, size_t n) {
  auto *e = static_cast<endless *>(cookie);
  for (size_t i = 0; i < n; ++i, ++e->taken)
    buffer[i] = e->taken < e->header.size() ? e->header[e->taken] : '\0';
  return static_cast<ssize_t>(n);
}

class PluginAnswerRefusedLength : public ::testing::TestWithParam<int32_t> {};

TEST_P(PluginAnswerRefusedLength, IsRefusedBeforeAnyTextIsRead) {
  endless source{le(1) + le(GetParam())};
  cookie_io_functions_t io{endless_read, nullptr, nullptr, nullptr};
  FILE *f = fopencookie(&source, "r", io);
  ASSERT_NE(f, nullptr);
  setvbuf(f, nullptr, _IONBF, 0);
  d_string *out = text_of("before");
  int32_t broken = 0;
  EXPECT_EQ(read_answer_kix_doc_preprocessor_plugin(f, out, &broken), 0);
  EXPECT_EQ(broken, 1);
  EXPECT_EQ(source.taken, 8u);  // the result and the length, nothing more
  EXPECT_EQ(bytes_of(out), "before");
  free_d_string(out);
  fclose(f);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PluginAnswerRefusedLength,
                         ::testing::Values(KIX_PLUGIN_MAX_TEXT + 1, INT32_MAX));

int32_t reverse(const char *extension, const d_string *content, d_string *out, void *data) {
  ++*static_cast<int *>(data);
  std::string s(content->buffer, content->length);
  std::string r(s.rbegin(), s.rend());
  memcpy_d_string(out, r.data(), r.size());
  return std::string(extension) == "no" ? 0 : 5;
}

TEST(PluginSide, AnswersEachCommandAndIgnoresUnknownOnes) {
  FILE *in = tmpfile();
  put(in, 1);
  put_text(in, "txt");
  put_text(in, std::string("a\0bc", 4));
  put(in, 7);  // not a command
  put(in, 1);
  put_text(in, "no");
  put_text(in, "x");
  put(in, 0);
  put(in, 1);  // after quit: never read
  rewind(in);
  FILE *out = tmpfile();
  int calls = 0;
  EXPECT_EQ(run_kix_doc_preprocessor_plugin_streams(reverse, &calls, in, out), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(all_of(out), le(1) + le(5) + le(4) + std::string("cb\0a", 4) + le(0));
  fclose(in);
  fclose(out);
}

TEST(PluginSide, WithoutAConverterEveryResultIsZero) {
  FILE *in = tmpfile();
  put(in, 1);
  put_text(in, "pdf");
  put_text(in, "doc");
  rewind(in);  // ends without quit
  FILE *out = tmpfile();
  EXPECT_EQ(run_kix_doc_preprocessor_plugin_streams(nullptr, nullptr, in, out), 0);
  EXPECT_EQ(all_of(out), le(1) + le(0));
  fclose(in);
  fclose(out);
}

class PluginSideBadCommand : public ::testing::TestWithParam<std::string> {};

TEST_P(PluginSideBadCommand, EndsTheLoopWithoutCallingTheConverter) {
  FILE *in = stream_of(GetParam());
  FILE *out = tmpfile();
  int calls = 0;
  EXPECT_EQ(run_kix_doc_preprocessor_plugin_streams(reverse, &calls, in, out), -1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(all_of(out), le(1));
  fclose(in);
  fclose(out);
}

INSTANTIATE_TEST_SUITE_P(Commands, PluginSideBadCommand,
                         ::testing::Values(le(1) + le(-3), le(1) + le(3) + "pdf" + le(-1),
                                           le(1) + le(3) + "pdf" + le(INT32_MAX) + "x",
                                           le(1) + le(3) + "pd", le(1)));

}  // namespace
