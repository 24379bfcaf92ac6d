// The loader's checks of the records a module hands back.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "modules/module_entry.h"
#include "quvhost/loader.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "support/test_names.h"

namespace {

class Loading : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.log.set_stderr(false);
    session_.make_current();
  }
  int run(const std::string &root, const std::string &text) {
    session_.root = root;
    quvhost::ProgramRunner r(session_);
    int status = r.run(text);
    results_ = r.results();
    return status;
  }
  quvhost::Session session_;
  std::vector<quvhost::StepResult> results_;
};

TEST_F(Loading, QuvlexorPassesTheChecks) {
  quvhost::ModuleLoader loader(session_);
  session_.root = QUV_BUILD_ROOT;
  const quvhost::LoadedModule *m = loader.load("quvlexor", QUV_KIND_PROCEDURE);
  ASSERT_NE(m, nullptr);
  const unsigned char *vi = m->vi;
  EXPECT_EQ(std::memcmp(vi, "Quv_Image_Information=\0\0", 24), 0);
  uint32_t magic;
  std::memcpy(&magic, vi + 24, 4);
  EXPECT_EQ(magic, 0xB0BDEBEDu);
  EXPECT_EQ(std::memcmp(vi + 112, "001", 4), 0);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(vi + 66)), 11u) << "build date";
  const unsigned char *rec = m->entry_record;
  EXPECT_STREQ(reinterpret_cast<const char *>(rec + 24), "quvlexor");
  uint64_t kind;
  std::memcpy(&kind, rec + 48, 8);
  EXPECT_EQ(kind, 3u);
  // The exported names the host and tools look for.
  for (const char *sym : {"mcn_main", "vi_mcn", "mcn_pcns", "pcn_QUVLEXOR", "quvlexor", "kxparseg"})
    EXPECT_NE(dlsym(m->handle, sym), nullptr) << sym;
  EXPECT_EQ(m->entry, dlsym(m->handle, "quvlexor"));
}

TEST_F(Loading, QuvzxutiPassesTheChecks) {
  quvhost::ModuleLoader loader(session_);
  session_.root = QUV_BUILD_ROOT;
  const quvhost::LoadedModule *m = loader.load("quvzxuti", QUV_KIND_PROCEDURE);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vi[45], 0) << "the utility module has no edition letter";
  EXPECT_STREQ(reinterpret_cast<const char *>(m->entry_record + 24), "quvzxuti");
  for (const char *sym : {"mcn_main", "vi_mcn", "mcn_pcns", "pcn_QUVZXUTI", "quvzxuti", "zxutilg"})
    EXPECT_NE(dlsym(m->handle, sym), nullptr) << sym;
  EXPECT_EQ(m->entry, dlsym(m->handle, "quvzxuti"));
  // PROC ZXUTIL finds it by its name.
  EXPECT_EQ(quvhost::ModuleLoader::module_for_procedure("ZXUTIL"), "quvzxuti");
}

TEST_F(Loading, TheAnchorsReachTheModule) {
  quvhost::ModuleLoader loader(session_);
  session_.root = QUV_BUILD_ROOT;
  const quvhost::LoadedModule *m = loader.load("quvlexor", QUV_KIND_PROCEDURE);
  ASSERT_NE(m, nullptr);
  auto **anchor = static_cast<void **>(dlsym(m->handle, "quv_host_anchor1"));
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(*anchor, &session_.anchor1);
}

struct BadCase {
  const char *proc;
  int message;        // 175/n that explains it
  const char *words;  // part of the explanation
};

class BadModules : public Loading, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadModules, AreRefusedWithAClearError) {
  const BadCase &c = GetParam();
  EXPECT_EQ(run(QUV_BAD_ROOT, std::string("proc ") + c.proc + "; run; proc lexorine; run;"), 1);
  ASSERT_EQ(results_.size(), 2u);
  EXPECT_NE(results_[0].code, 0);
  EXPECT_TRUE(session_.log.saw(175, c.message)) << c.proc;
  EXPECT_TRUE(session_.log.contains(c.words)) << c.proc;
}

INSTANTIATE_TEST_SUITE_P(
    Loader, BadModules,
    ::testing::Values(BadCase{"nomain", 32, "has no entry function mcn_main"},
                      BadCase{"badmagic", 33, "magic is wrong"},
                      BadCase{"wrongkind", 33, "kind is 1, not 3"},
                      BadCase{"noexit", 35, "returned without ending its step"},
                      BadCase{"absentmod", 30, "was not found"}),
    quv_test::named_by<&BadCase::proc>);

void some_entry() {}

TEST(ModuleRecords, EachFixedFieldIsChecked) {
  // Build a good pair of records, then spoil one field at a time.
  alignas(8) unsigned char rec[80] = {};
  alignas(8) unsigned char vi[120] = {};
  const void *list[2] = {rec, nullptr};
  auto put64 = [](unsigned char *p, uint64_t v) { std::memcpy(p, &v, 8); };
  auto fresh = [&]() {
    std::memset(rec, 0, sizeof rec);
    std::memset(vi, 0, sizeof vi);
    std::memcpy(vi, "Quv_Image_Information=", 22);
    uint32_t magic = 0xB0BDEBEDu;
    std::memcpy(vi + 24, &magic, 4);
    put64(vi + 32, 8);
    std::memcpy(vi + 40, "1.00", 5);
    vi[45] = 'M';
    put64(vi + 96, reinterpret_cast<uintptr_t>(list));
    std::memcpy(vi + 112, "001", 4);
    std::memset(rec + 2, 0xFF, 6);
    put64(rec + 8, 1024);
    put64(rec + 16, 1024);
    std::memcpy(rec + 24, "quvtest", 7);
    put64(rec + 40, reinterpret_cast<uintptr_t>(&some_entry));
    put64(rec + 48, 3);
    put64(rec + 56, 9683);
    put64(rec + 72, 15);
  };
  fresh();
  EXPECT_EQ(quvhost::check_module_records(vi, "quvtest", 3, nullptr), "");
  const int spoil_vi[] = {0, 24, 28, 32, 41, 80, 112, 116};
  for (int at : spoil_vi) {
    fresh();
    vi[at] ^= 0x5A;
    EXPECT_NE(quvhost::check_module_records(vi, "quvtest", 3, nullptr), "") << "vi byte " << at;
  }
  const int spoil_rec[] = {0, 3, 8, 16, 56, 68, 72, 48};
  for (int at : spoil_rec) {
    fresh();
    rec[at] ^= 0x5A;
    EXPECT_NE(quvhost::check_module_records(vi, "quvtest", 3, nullptr), "") << "rec byte " << at;
  }
  fresh();
  EXPECT_NE(quvhost::check_module_records(vi, "quvother", 3, nullptr), "") << "name";
  fresh();
  put64(rec + 40, 0);
  EXPECT_NE(quvhost::check_module_records(vi, "quvtest", 3, nullptr), "") << "entry address";
  fresh();
  const void *two[3] = {rec, rec, nullptr};
  put64(vi + 96, reinterpret_cast<uintptr_t>(two));
  EXPECT_NE(quvhost::check_module_records(vi, "quvtest", 3, nullptr), "") << "two entries";
  EXPECT_NE(quvhost::check_module_records(nullptr, "quvtest", 3, nullptr), "");
}

}  // namespace
