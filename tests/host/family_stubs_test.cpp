// The call stubs of the file-reference, external-file, ordered-tree,
// associative-array and national-language families: they jump through their sub-table, and
// answer "not served" without a host, without the family, or for a slot
// beyond an older (smaller) sub-table.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "host/dataset_routines.h"
#include "host/extfile_routines.h"
#include "host/fileref_routines.h"
#include "host/host.h"
#include "host/national_routines.h"
#include "host/tkbplus_routines.h"
#include "host/tkeaa_routines.h"

namespace {

int32_t g_calls = 0;
int32_t fake_find(quv_tkb_tree *, const void *key, int32_t key_len, void **data,
                  int32_t *data_len) {
  ++g_calls;
  *data = const_cast<void *>(key);
  *data_len = key_len;
  return 0;
}
int32_t fake_tkb_load(const char *, int32_t, quv_tkb_ext **out) {
  ++g_calls;
  *out = reinterpret_cast<quv_tkb_ext *>(0x10);
  return 0;
}
int32_t fake_exists(const char *, int32_t, int32_t *exists) {
  *exists = 1;
  return 0;
}
int32_t fake_exists_fails(const char *, int32_t, int32_t *) { return QUV_FR_NOT_ASSIGNED; }
int32_t fake_read(quv_extfile *, void *, int32_t, int32_t *length) {
  *length = 7;
  return QUV_XF_CONTINUED;
}
int32_t fake_info(quv_extfile *, int32_t item, double *value, char *, int32_t) {
  *value = item;
  return 0;
}
int32_t fake_transcode(quv_transcoder *, const void *, int32_t in_len, void *, int32_t,
                       int32_t *out_len) {
  *out_len = in_len * 2;
  return QUV_NLS_PARTIAL;
}
int32_t fake_aa_find(quv_tkeaa *, const char *key, int32_t, const char **value,
                     int32_t *value_len) {
  ++g_calls;
  if (value) *value = key;
  if (value_len) *value_len = 1;
  return 0;
}
int32_t fake_class(quv_nls *, uint32_t cp, int32_t *bit) {
  *bit = static_cast<int32_t>(cp);
  return 0;
}
int32_t fake_label(quv_dataset *, int32_t varnum, const char *, int32_t) { return varnum; }
int32_t fake_format(quv_dataset *, int32_t, int32_t width, int32_t) { return width; }

class FamilyStubs : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.size = sizeof table_;
    table_.version = QUV_HOST_TABLE_VERSION;
    g_calls = 0;
  }
  void TearDown() override { quv_host_attach(nullptr, nullptr); }
  void attach() { quv_host_attach(&anchor_, &anchor_); }
  quv_host_table table_{};
  quv_anchor anchor_{QUV_ANCHOR_MAGIC, 1, &table_, nullptr, nullptr};
};

TEST_F(FamilyStubs, WithoutAHostOrAFamilyTheyAnswerNotServed) {
  for (bool host : {false, true}) {
    if (host) attach();
    quv_tkb_ext *ext = reinterpret_cast<quv_tkb_ext *>(0x1);
    EXPECT_EQ(tkb_load("tkbplus", -1, &ext), QUV_RC_NOT_SERVED);
    EXPECT_EQ(ext, nullptr);
    EXPECT_EQ(tkb_key_width(nullptr), 0);
    quv_nls *nls = reinterpret_cast<quv_nls *>(0x1);
    EXPECT_EQ(nls_load("tknls", -1, &nls), QUV_RC_NOT_SERVED);
    EXPECT_EQ(nls, nullptr);
    EXPECT_EQ(nls_printable(nullptr, 'a'), 0);
    int32_t bit = 5;
    EXPECT_EQ(nls_code_point_class(nullptr, 'a', &bit), QUV_RC_NOT_SERVED);
    EXPECT_EQ(bit, 0);
    quv_transcoder *t = reinterpret_cast<quv_transcoder *>(0x1);
    EXPECT_EQ(nls_unicode_transcoder_create(nullptr, QUV_ENC_UTF8, QUV_UNI_TO_CODE_POINTS, &t),
              QUV_RC_NOT_SERVED);
    EXPECT_EQ(t, nullptr);
    const uint32_t name[] = {'t', 'k', 'e', 'a', 'a'};
    quv_tkeaa_ext *aa = reinterpret_cast<quv_tkeaa_ext *>(0x1);
    EXPECT_EQ(tkeaa_load(name, 5, &aa), QUV_RC_NOT_SERVED);
    EXPECT_EQ(aa, nullptr);
    const char *value = "x";
    int32_t value_len = 3;
    EXPECT_EQ(tkeaa_find(nullptr, "k", 1, &value, &value_len), QUV_RC_NOT_SERVED);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(value_len, 0);
    quv_extfile *f = reinterpret_cast<quv_extfile *>(0x1);
    EXPECT_EQ(wxasgn(&f, "", "DISK", "/tmp/x", -1, 0), QUV_RC_NOT_SERVED);
    EXPECT_EQ(f, nullptr);
    int32_t n = 5;
    EXPECT_EQ(wxread(nullptr, nullptr, 0, &n), QUV_RC_NOT_SERVED);
    EXPECT_EQ(n, 0);
    char buf[4] = "x";
    EXPECT_EQ(xxrinfo("A", -1, buf, 4, nullptr), QUV_RC_NOT_SERVED);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(xxrexsp("A", -1), QUV_RC_NOT_SERVED);
    EXPECT_EQ(xvlabel(nullptr, 1, "x", 1), QUV_RC_NOT_SERVED);
  }
}

TEST_F(FamilyStubs, CallsGoThroughTheSubTable) {
  quv_tkbplus_routines tkb{};
  tkb.size = sizeof tkb;
  tkb.load = fake_tkb_load;
  tkb.find = fake_find;
  quv_fileref_routines fr{};
  fr.size = sizeof fr;
  fr.exists = fake_exists;
  quv_extfile_routines xf{};
  xf.size = sizeof xf;
  xf.read = fake_read;
  xf.info = fake_info;
  quv_national_routines nl{};
  nl.size = sizeof nl;
  nl.transcode = fake_transcode;
  nl.code_point_class = fake_class;
  quv_tkeaa_routines aa{};
  aa.size = sizeof aa;
  aa.find = fake_aa_find;
  table_.tkeaa = &aa;
  table_.tkbplus = &tkb;
  table_.filerefs = &fr;
  table_.extfiles = &xf;
  table_.national = &nl;
  attach();
  quv_tkb_ext *ext = nullptr;
  EXPECT_EQ(tkb_load("tkbplus", -1, &ext), 0);
  EXPECT_EQ(ext, reinterpret_cast<quv_tkb_ext *>(0x10));
  void *d = nullptr;
  int32_t dl = 0;
  EXPECT_EQ(tkb_find(nullptr, "key", 3, &d, &dl), 0);
  EXPECT_EQ(dl, 3);
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(xxrexsp("A", -1), 1);
  fr.exists = fake_exists_fails;
  EXPECT_EQ(xxrexsp("A", -1), QUV_FR_NOT_ASSIGNED) << "a failing test is not a yes";
  int32_t n = 0;
  char buf[8];
  EXPECT_EQ(wxread(nullptr, buf, 8, &n), QUV_XF_CONTINUED);
  EXPECT_EQ(n, 7);
  double size = 0;
  EXPECT_EQ(wxinfo(nullptr, QUV_XFI_SIZE, &size), 0);
  EXPECT_EQ(size, 16.0);
  EXPECT_EQ(nls_transcode(nullptr, "ab", 2, buf, 8, &n), QUV_NLS_PARTIAL);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(nls_code_point_class(nullptr, 0x40, &n), 0);
  EXPECT_EQ(n, 0x40);
  const char *value = nullptr;
  EXPECT_EQ(tkeaa_find(nullptr, "k", 1, &value, &n), 0);
  EXPECT_STREQ(value, "k");
  EXPECT_EQ(g_calls, 3);
}

TEST_F(FamilyStubs, ASlotBeyondAnOlderSubTableIsNotCalled) {
  quv_tkbplus_routines tkb{};
  tkb.load = fake_tkb_load;
  tkb.find = fake_find;
  tkb.size = offsetof(quv_tkbplus_routines, find);  // a host without find
  table_.tkbplus = &tkb;
  quv_dataset_routines ds{};
  ds.set_label = fake_label;
  ds.size = offsetof(quv_dataset_routines, set_label);  // a host before labels
  table_.datasets = &ds;
  attach();
  quv_tkb_ext *ext = nullptr;
  EXPECT_EQ(tkb_load("tkbplus", -1, &ext), 0);
  EXPECT_EQ(tkb_find(nullptr, "k", 1, nullptr, nullptr), QUV_RC_NOT_SERVED);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(xvlabel(nullptr, 3, "x", 1), QUV_RC_NOT_SERVED);
  ds.size = sizeof ds;
  EXPECT_EQ(xvlabel(nullptr, 3, "x", 1), 3);
  ds.set_format = fake_format;
  ds.size = offsetof(quv_dataset_routines, set_format);  // a host before display formats
  EXPECT_EQ(xvformat(nullptr, 1, 4, 3), QUV_RC_NOT_SERVED);
  ds.size = sizeof ds;
  EXPECT_EQ(xvformat(nullptr, 1, 4, 3), 4);
  // A national family from before the Unicode services.
  quv_national_routines nl{};
  nl.code_point_class = fake_class;
  nl.size = offsetof(quv_national_routines, unicode_transcoder_create);
  table_.national = &nl;
  int32_t bit = 7;
  EXPECT_EQ(nls_code_point_class(nullptr, 1, &bit), QUV_RC_NOT_SERVED);
  EXPECT_EQ(bit, 0);
  // A routine table too small to hold the family pointer: an older host
  // without associative arrays, and one without ordered trees.
  quv_tkeaa_routines aa{};
  aa.size = sizeof aa;
  aa.find = fake_aa_find;
  table_.tkeaa = &aa;
  table_.size = offsetof(quv_host_table, tkeaa);
  EXPECT_EQ(tkeaa_find(nullptr, "k", 1, nullptr, nullptr), QUV_RC_NOT_SERVED);
  table_.size = sizeof table_;
  EXPECT_EQ(tkeaa_find(nullptr, "k", 1, nullptr, nullptr), 0) << "null outputs are allowed";
  table_.size = offsetof(quv_host_table, tkbplus);
  EXPECT_EQ(tkb_load("tkbplus", -1, &ext), QUV_RC_NOT_SERVED);
}

}  // namespace
