// Memory images of the query speller and the spellers it holds: sizes,
// relocation at another address, mapped ".sqs" and ".srs" files, the
// block of ranked-speller languages, the request context's two writers,
// damaged images and parts without an image.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/images.h"
#include "spell/query_speller/query_spell.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_fixtures.h"
#include "spell/query_speller/query_speller_image.h"
#include "spell/rspeller/rspeller.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/image_fixtures.h"
#include "support/recording_hook.h"

namespace {

using qs_test::parts;
using qs_test::write_file;

// The query speller file of a special-speller configuration.
std::string qsp_of(const std::string &name, const std::vector<std::string> &specials) {
  const parts &p = parts::get();
  query_speller *made =
      load_from_config_file_query_speller(p.special_config(name + ".cfg", specials).c_str());
  if (made == nullptr) return {};
  const std::string file = (p.dir / (name + ".qsp")).string();
  const bool saved = save_query_speller(file.c_str(), made) == 1;
  rm_query_speller(made, 0);
  return saved ? file : std::string();
}

const std::vector<std::string> &requests() {
  static const std::vector<std::string> r = {"Teh house", "the hosue", "the house", "peice of cake",
                                             "das huas", "it wsa a tset", "and", "x"};
  return r;
}

// Every request corrected under the key, one a line.
std::string corrected(const query_speller *qs, const char *key) {
  query_speller_context *context = create_default_context_query_speller(qs);
  if (key != nullptr) set_active_key_query_speller_context(context, key, qs);
  query_speller_engine *engine = init_query_speller_engine();
  std::string out;
  for (const std::string &q : requests()) {
    d_string *text = init_d_string(64);
    apply_top_suggestions_query_speller(text, q.c_str(), qs, context, engine, 0);
    out += std::string(get_buff_d_string(text)) + "\n";
    free_d_string(text);
  }
  rm_query_speller_engine(engine, qs, engine->owner_tag);
  rm_query_speller_context(context, context->owner_tag);
  return out;
}

class QuerySpellerImages : public ::testing::Test {
 protected:
  void SetUp() override {
    QS_REQUIRE_PARTS();
    const parts &p = parts::get();
    qsp_ = qsp_of("plain", {});
    ASSERT_FALSE(qsp_.empty());
    config_ = write_file(p.dir, "plain.qspeller", "BINDATA= " + qsp_ + "\nen: " + p.english + "\nde: " + p.german + "\n");
    qs_ = load_txt_query_speller(config_.c_str());
    ASSERT_NE(qs_, nullptr);
    // A default context with a block list and an active language.
    if (qs_->default_context == nullptr) {
      qs_->default_context = create_default_context_query_speller(qs_);
      set_spell_block_char_query_speller_context(qs_->default_context, "@#");
      set_language_query_speller_context(qs_->default_context, qs_test::kEnglish);
    }
  }
  void TearDown() override {
    if (qs_ != nullptr) rm_query_speller(qs_, qs_->owner_tag);
  }
  std::string path(const std::string &name) const { return (parts::get().dir / name).string(); }
  std::string qsp_, config_;
  query_speller *qs_ = nullptr;
};

TEST_F(QuerySpellerImages, SizeIsWhatTheWritersUseAndTheFileHolds) {
  const uint64_t size = mem_query_speller(qs_);
  ASSERT_GT(size, 192u);
  std::vector<uint64_t> b(size / 8, 0);
  EXPECT_EQ(serialize_query_speller(b.data(), qs_), size);
  uint64_t out = 0;
  ASSERT_EQ(create_mmapfile_query_speller(qs_, path("size.sqs").c_str(), &out), 1);
  EXPECT_EQ(out, size);
  EXPECT_EQ(std::filesystem::file_size(path("size.sqs")), size);
  EXPECT_EQ(mem_rspeller_context(), 24u);
}

TEST_F(QuerySpellerImages, RelocatedElsewhereEqualsTheWrittenObject) {
  const uint64_t size = mem_query_speller(qs_);
  std::vector<uint64_t> first(size / 8, 0);
  ASSERT_EQ(serialize_query_speller(first.data(), qs_), size);
  std::vector<uint64_t> moved = first;
  first.assign(first.size(), 0);
  query_speller *back = image_test::kept([&] { return deserialize_query_speller(moved.data(), nullptr); });
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->owner_tag, -1);
  // Without special spellers the four members stay none.
  EXPECT_EQ(back->nb_special_spellers, 0u);
  EXPECT_EQ(back->special_spellers, nullptr);
  EXPECT_EQ(back->max_query_words, nullptr);
  EXPECT_EQ(back->first_words_trigger, nullptr);
  EXPECT_EQ(back->next_words_trigger, nullptr);
  EXPECT_EQ(back->has_key_spellers, qs_->has_key_spellers);
  EXPECT_EQ(back->nb_rspellers, qs_->nb_rspellers);
  EXPECT_EQ(back->cmapping, nullptr);
  ASSERT_NE(back->multi, nullptr);
  EXPECT_EQ(back->multi->owner_tag, -1);
  EXPECT_EQ(back->multi->nb_languages, qs_->multi->nb_languages);
  for (uint32_t i = 0; i < qs_->multi->nb_languages; ++i) {
    EXPECT_EQ(back->multi->lang_ids[i], qs_->multi->lang_ids[i]) << i;
    EXPECT_EQ(back->multi->primary_spellers[i] != nullptr, qs_->multi->primary_spellers[i] != nullptr);
    EXPECT_EQ(back->multi->key_spellers[i] != nullptr, qs_->multi->key_spellers[i] != nullptr);
  }
  ASSERT_NE(back->default_context, nullptr);
  EXPECT_EQ(0, memcmp(back->default_context->block_chars, qs_->default_context->block_chars, 256));
  EXPECT_EQ(back->default_context->active_capacity, qs_->default_context->active_capacity);
  const std::string english = corrected(qs_, "en");
  EXPECT_NE(english.find("The house\nthe house\n"), std::string::npos) << english;
  EXPECT_EQ(corrected(back, "en"), english);
  EXPECT_EQ(corrected(back, "de"), corrected(qs_, "de"));
}

// Ranked spellers by language: the language block of an odd count takes 4
// zero bytes before the array, and the array keeps the written order.
TEST_F(QuerySpellerImages, RankedSpellersKeepTheirOrderAfterAPaddedLanguageBlock) {
  const parts &p = parts::get();
  auto **ranked = static_cast<rspeller **>(kx_alloc0(3 * sizeof(rspeller *)));
  auto *languages = static_cast<int32_t *>(kx_alloc0(3 * sizeof(int32_t)));
  for (int i = 0; i < 3; ++i) {
    ranked[i] = init_rspeller();
    ranked[i]->speller = load_thread_speller(i == 1 ? p.german.c_str() : p.english.c_str(), 0);
    ranked[i]->restrict_whitespace = 10 + i;
    languages[i] = 20 + i;
  }
  qs_->rspellers = ranked;
  qs_->rspeller_languages = languages;
  qs_->nb_rspellers = 3;
  qs_->has_rspellers = 1;
  const uint64_t size = mem_query_speller(qs_);
  std::vector<uint64_t> b(size / 8, 0);
  ASSERT_EQ(serialize_query_speller(b.data(), qs_), size);
  const auto *image = reinterpret_cast<const unsigned char *>(b.data());
  const uint64_t block = kx_get_le64(image + 160) - am_bits(image);
  const uint64_t array = kx_get_le64(image + 168) - am_bits(image);
  EXPECT_EQ(array, block + 16);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(kx_get_le32(image + block + 4 * i), 20u + i);
  EXPECT_EQ(kx_get_le32(image + block + 12), 0u);
  std::vector<uint64_t> moved = b;
  query_speller *back = image_test::kept([&] { return deserialize_query_speller(moved.data(), nullptr); });
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->nb_rspellers, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    rspeller *rs = get_rspeller_from_id_query_speller(back, i);
    ASSERT_NE(rs, nullptr) << i;
    EXPECT_EQ(rs->restrict_whitespace, static_cast<int32_t>(10 + i));
    EXPECT_EQ(rs->owner_tag, -1);
    EXPECT_EQ(get_rspeller_query_speller(back, 20 + static_cast<int32_t>(i)), rs);
  }
  EXPECT_EQ(get_rspeller_from_id_query_speller(back, 3), nullptr);
}

TEST_F(QuerySpellerImages, ConfigurationMapsTheImageAndAnswersAsTheFile) {
  const parts &p = parts::get();
  query_speller *from_file = load_query_speller(qsp_.c_str(), 0);
  ASSERT_NE(from_file, nullptr);
  ASSERT_EQ(create_mmapfile_query_speller(from_file, path("plain.sqs").c_str(), nullptr), 1);
  rm_query_speller(from_file, from_file->owner_tag);
  const std::string config = write_file(p.dir, "image.qspeller", "BINDATA= plain.sqs\nen: " + p.english + "\nde: " + p.german + "\n");
  query_speller *mapped = image_test::kept([&] { return load_txt_query_speller(config.c_str()); });
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->owner_tag, -1);
  EXPECT_NE(mapped->image_address, 0u);
  EXPECT_EQ(corrected(mapped, "en"), corrected(qs_, "en"));
  EXPECT_EQ(corrected(mapped, "de"), corrected(qs_, "de"));
  free_mmap_query_speller(mapped);
}

TEST_F(QuerySpellerImages, RankedSpellerLineMapsAnImage) {
  const parts &p = parts::get();
  rspeller *rs = init_rspeller();
  rs->speller = load_thread_speller(p.english.c_str(), 0);
  ASSERT_EQ(create_mmapfile_rspeller(rs, path("en.srs").c_str(), nullptr), 1);
  rspeller *mapped = image_test::kept([&] { return load_from_line_rspeller("en: en.srs", p.dir.string().c_str()); });
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->owner_tag, -1);
  ASSERT_NE(mapped->speller, nullptr);
  EXPECT_EQ(mapped->speller->owner_tag, 0xFFFFFFFFu);
  free_mmap_rspeller(mapped);
  rm_rspeller(rs, rs->owner_tag);
}

TEST_F(QuerySpellerImages, MultiSpellerStandsAlone) {
  const multi_speller *ms = qs_->multi;
  ASSERT_EQ(create_mmapfile_multi_speller(ms, path("m.img").c_str(), nullptr), 1);
  multi_speller *one = image_test::kept([&] { return get_mmap_multi_speller(path("m.img").c_str()); });
  multi_speller *two = image_test::kept([&] { return get_mmap_multi_speller(path("m.img").c_str()); });
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one->primary_spellers, two->primary_spellers);
  free_mmap_multi_speller(one);
  EXPECT_EQ(two->nb_languages, ms->nb_languages);
  EXPECT_EQ(two->nb_id_slots, ms->nb_id_slots);
  EXPECT_EQ(0, memcmp(two->id_index, ms->id_index, 4ull * ms->nb_id_slots));
  free_mmap_multi_speller(two);
}

// A request context has no automaton: its direct image is the buffered
// one with every stored pointer smaller by the buffer's address.
TEST_F(QuerySpellerImages, ContextDirectImageIsTheBufferedOneLessTheAddress) {
  const query_speller_context *c = qs_->default_context;
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->rspeller_ctx, nullptr);
  const uint64_t size = mem_query_speller_context(c);
  std::vector<uint64_t> b(size / 8, 0);
  ASSERT_EQ(serialize_query_speller_context(b.data(), c), size);
  FILE *f = fopen(path("c.img").c_str(), "w+b");
  ASSERT_EQ(serialize_to_file_query_speller_context(f, c), size);
  fclose(f);
  const std::string direct = qs_test::contents(path("c.img"));
  ASSERT_EQ(direct.size(), size);
  const auto *buffered = reinterpret_cast<const unsigned char *>(b.data());
  const auto *file = reinterpret_cast<const unsigned char *>(direct.data());
  const uint64_t address = am_bits(b.data());
  size_t pointers = 0;
  for (uint64_t at = 0; at < size; at += 8) {
    const uint64_t vb = kx_get_le64(buffered + at), vf = kx_get_le64(file + at);
    if (vb == vf) continue;
    EXPECT_EQ(vb, vf + address) << at;
    EXPECT_LT(vf, size) << at;
    ++pointers;
  }
  for (uint64_t at : {16, 32, 96}) EXPECT_EQ(kx_get_le64(buffered + at), kx_get_le64(file + at) + address);
  EXPECT_GE(pointers, 3u);
}

TEST_F(QuerySpellerImages, DirectFileStopsAtTheAutomatonAndIsRemoved) {
  RecordingHooks hooks;
  EXPECT_EQ(create_mmapfile_direct_query_speller(qs_, path("d.sqs").c_str()), 0);
  EXPECT_TRUE(hooks.saw("Implement me. If you dare.\n"));
  EXPECT_FALSE(std::filesystem::exists(path("d.sqs")));
}

// Trigger automata of the editable layout have no image.
TEST_F(QuerySpellerImages, SpecialSpellerWithAnEditableTriggerIsRefused) {
  const parts &p = parts::get();
  query_speller *special =
      load_from_config_file_query_speller(p.special_config("special.cfg", {p.special_lines()}).c_str());
  ASSERT_NE(special, nullptr);
  RecordingHooks hooks;
  EXPECT_EQ(mem_query_speller(special), 0u);
  EXPECT_EQ(create_mmapfile_query_speller(special, path("s.sqs").c_str(), nullptr), 0);
  EXPECT_TRUE(hooks.saw("special speller 0's trigger has no memory image: nothing written.\n"));
  EXPECT_FALSE(std::filesystem::exists(path("s.sqs")));
  rm_query_speller(special, special->owner_tag);
}

struct damage_case {
  const char *name;
  std::string (*bytes)(const std::string &good);
};

std::string empty_file(const std::string &) { return {}; }
std::string cut_half(const std::string &good) { return good.substr(0, good.size() / 2); }
std::string multi_outside(const std::string &good) {
  std::string b = good;
  auto *p = reinterpret_cast<unsigned char *>(b.data());
  kx_put_le64(p + 88, kx_get_le64(p + 8) + b.size());
  return b;
}
std::string languages_beyond(const std::string &good) {
  std::string b = good;
  auto *p = reinterpret_cast<unsigned char *>(b.data());
  const uint64_t multi = kx_get_le64(p + 88) - kx_get_le64(p + 8);
  kx_put_le32(p + multi + 40, 0x20000000u);
  return b;
}

class QuerySpellerImageDamage : public QuerySpellerImages,
                                public ::testing::WithParamInterface<damage_case> {};

TEST_P(QuerySpellerImageDamage, GivesTheLoadErrorAndNone) {
  ASSERT_EQ(create_mmapfile_query_speller(qs_, path("good.sqs").c_str(), nullptr), 1);
  const std::string good = qs_test::contents(path("good.sqs"));
  const std::string bad = GetParam().bytes(good);
  ASSERT_NE(bad, good);
  const std::string file = write_file(parts::get().dir, "bad.sqs", bad);
  RecordingHooks hooks;
  EXPECT_EQ(image_test::kept([&] { return get_mmap_query_speller(file.c_str()); }), nullptr);
  EXPECT_TRUE(hooks.saw("mmap() load error\n"));
}

INSTANTIATE_TEST_SUITE_P(Images, QuerySpellerImageDamage,
                         ::testing::Values(damage_case{"empty_file", empty_file},
                                           damage_case{"half_the_image", cut_half},
                                           damage_case{"multi_speller_outside", multi_outside},
                                           damage_case{"language_count_beyond", languages_beyond}),
                         [](const ::testing::TestParamInfo<damage_case> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(QuerySpellerImages, MissingFileAndSecondSegment) {
  {
    RecordingHooks hooks;
    EXPECT_EQ(image_test::kept([&] { return get_mmap_query_speller(path("none.sqs").c_str()); }), nullptr);
    EXPECT_TRUE(hooks.saw(path("none.sqs") + ": cannot open file\n"));
  }
  const auto key = static_cast<int32_t>(0x52000000 | (getpid() & 0xFFFFF));
  uint64_t size = 0;
  void *segment = share_mem_query_speller(qs_, key, &size);
  ASSERT_NE(segment, nullptr);
  {
    RecordingHooks hooks;
    EXPECT_EQ(share_mem_query_speller(qs_, key, nullptr), nullptr);
    EXPECT_TRUE(hooks.saw("Cannot create shared memory segment\n"));
  }
  query_speller *attached = image_test::kept([&] { return get_shmem_query_speller(key, size); });
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(corrected(attached, "en"), corrected(qs_, "en"));
  shmdt(segment);
  shmctl(shmget(key, 0, 0), IPC_RMID, nullptr);
}

}  // namespace
