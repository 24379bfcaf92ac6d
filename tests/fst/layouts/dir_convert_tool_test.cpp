// fsttool convert --layout at_dir_13|tr_d143: the saved objects answer as
// their sources; wrong sources, layout names and arguments end with status 1.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fst/fso_image.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/tr_d143.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"

namespace {

class ConvertTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/fsttool_convert_XXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir = d;
    FSOBJECT *acceptor = at_l13_to_fsobject(fst_test::words_at_l13({{"a", 5}, {"ab", 5}, {"b", 5}}));
    ASSERT_EQ(save_fso(path("words.fso").c_str(), acceptor), 1);
    AT_L13 *aut = fst_test::words_at_l13({{"a", 5}, {"ab", 5}, {"b", 5}});
    aut->prop->acyclic = PROP_TRUE;
    TR_L143 *tr = init_tr_l143(0);
    order_atl13_trl143(tr, aut);
    FSOBJECT *numbering = tr_l143_to_fsobject(tr);
    ASSERT_EQ(save_fso(path("numbering.fso").c_str(), numbering), 1);
    rm_fsobject(numbering);
    free_at_l13(aut);
    rm_fsobject(acceptor);
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }

  std::string path(const std::string &name) const { return dir + "/" + name; }
  int run(const std::string &args) const {
    std::string command = std::string(QUV_BUILD_ROOT) + "/bin/fsttool " + args + " >" +
                          path("out") + " 2>" + path("err");
    int raw = system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string err() const {
    std::ifstream in(path("err"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir;
};

}  // namespace

TEST_F(ConvertTool, AtDir13FromAnAcceptor) {
  ASSERT_EQ(run("convert --layout at_dir_13 " + path("words.fso") + " " + path("dir.fso")), 0);
  FSOBJECT *fso = load_fsobject(path("dir.fso").c_str());
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->type, AT_DIR_13_TYPE);
  const auto *dir13 = static_cast<const AT_DIR_13 *>(fso->fso_object);
  EXPECT_NE(dir13->narrow, nullptr);  // wide flag 0
  EXPECT_EQ(isin_asword_det_fso(fso, "ab"), 5u);
  EXPECT_EQ(isin_asword_det_fso(fso, "c"), FSO_ABSENT);
  rm_fsobject(fso);
}

TEST_F(ConvertTool, TrD143FromATransducerOrAnAcceptor) {
  for (const char *source : {"numbering.fso", "words.fso"}) {
    ASSERT_EQ(run("convert --layout tr_d143 " + path(source) + " " + path("tr.fso")), 0) << source;
    FSOBJECT *fso = load_fsobject(path("tr.fso").c_str());
    ASSERT_NE(fso, nullptr);
    EXPECT_EQ(fso->type, TR_D143_TYPE);
    uint32_t value = 0;
    const auto *tr = static_cast<const TR_D143 *>(fso->fso_object);
    EXPECT_EQ(app_trans_tr_d143(&value, "a", tr), 0u) << source;
    EXPECT_EQ(app_trans_tr_d143(&value, "ab", tr), 1u) << source;
    EXPECT_EQ(app_trans_tr_d143(&value, "b", tr), 2u) << source;
    rm_fsobject(fso);
  }
}

TEST_F(ConvertTool, WrongSourcesNamesAndArgumentsEndWithStatusOne) {
  ASSERT_EQ(run("convert --layout tr_d143 " + path("words.fso") + " " + path("tr.fso")), 0);
  EXPECT_EQ(run("convert --layout at_dir_13 " + path("tr.fso") + " " + path("x.fso")), 1);
  EXPECT_NE(err().find("at_dir_13 is made from an AT_L13 acceptor"), std::string::npos);
  EXPECT_EQ(run("convert --layout no_such " + path("words.fso") + " " + path("x.fso")), 1);
  EXPECT_NE(err().find("at_dir_13"), std::string::npos);  // the names are listed
  EXPECT_EQ(run("convert at_dir_13 " + path("words.fso") + " " + path("x.fso")), 1);
  EXPECT_EQ(run("convert --layout at_dir_13 " + path("missing.fso") + " " + path("x.fso")), 1);
  EXPECT_EQ(access(path("x.fso").c_str(), F_OK), -1);
}

// The compiled layouts have memory images: `image` writes one and `image:PATH`
// maps it back in place of a typed file, answering as the converted object.
TEST_F(ConvertTool, ConvertedObjectsMapBackFromTheirImages) {
  ASSERT_EQ(run("convert --layout at_dir_13 " + path("words.fso") + " " + path("dir.fso")), 0);
  ASSERT_EQ(run("image " + path("dir.fso") + " " + path("dir.img")), 0) << err();
  FSOBJECT *mapped = get_mmap_fsobject(path("dir.img").c_str());
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->type, AT_DIR_13_TYPE);
  EXPECT_EQ(isin_asword_det_fso(mapped, "ab"), 5u);
  EXPECT_EQ(isin_asword_det_fso(mapped, "c"), FSO_ABSENT);
  EXPECT_EQ(run("stats image:" + path("dir.img")), 0) << err();
  rm_fsobject(mapped);

  ASSERT_EQ(run("convert --layout tr_d143 " + path("numbering.fso") + " " + path("tr.fso")), 0);
  ASSERT_EQ(run("image " + path("tr.fso") + " " + path("tr.img")), 0) << err();
  mapped = get_mmap_fsobject(path("tr.img").c_str());
  ASSERT_NE(mapped, nullptr);
  uint32_t value = 0;
  EXPECT_EQ(app_trans_tr_d143(&value, "b", static_cast<const TR_D143 *>(mapped->fso_object)), 2u);
  rm_fsobject(mapped);
}
