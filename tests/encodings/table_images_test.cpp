// Memory images of the CJK tables, byte maps and character maps: sizes equal
// to the bytes written, buffer and file forms, relocation that reads the
// tables in place (moved in this process, mapped from a file, from a shared
// segment in another process), every code of every table of chmap.bin
// converting as loaded, and damaged images refused with a load error.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "encodings/chmap_conv.h"
#include "encodings/chmap_images.h"
#include "encodings/cjk/cjk_images.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/shmem.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "cjk_support.h"
#include "image_support.h"
#include "test_files.h"

namespace {

// --- What a table converts, code by code -------------------------------------

uint64_t fnv(uint64_t h, uint32_t v) {
  for (int k = 0; k < 4; ++k) h = (h ^ ((v >> (8 * k)) & 0xFF)) * 1099511628211ull;
  return h;
}

uint64_t jp_digest(const jp_maptb *tb) {
  if (tb == nullptr) return 0;
  uint64_t h = 14695981039346656037ull;
  for (uint32_t c = 0; c < 65536; ++c) h = fnv(h, jp_map_cell(tb->table, c));
  if (tb->cp932_table)
    for (uint32_t c = 0; c < 65536; ++c) h = fnv(h, jp_map_cell(tb->cp932_table, c));
  return h;
}

uint64_t code_tab_digest(const cjk_code_tab *tab) {
  if (tab == nullptr) return 0;
  uint64_t h = 14695981039346656037ull;
  for (uint32_t c = 0; c < 65536; ++c) h = fnv(fnv(h, big52uni(c, tab)), uni2big5(c, tab));
  return h;
}

// Every byte to UCS-2 and every unit back to a byte.
uint64_t byte_map_digest(const byte_map *map) {
  if (map == nullptr) return 0;
  uint64_t h = 14695981039346656037ull;
  std::string bytes(256, '\0');
  for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
  d_ustring *units = init_d_ustring(512);
  touni_d_ustring_byte_map_with_len(units, bytes.data(), 256, map);
  for (uint32_t i = 0; i < units->length; ++i) h = fnv(h, units->units[i]);
  free_d_ustring(units);
  std::vector<uint16_t> all(65535);
  for (uint32_t u = 1; u <= 65535; ++u) all[u - 1] = static_cast<uint16_t>(u);
  d_string *out = init_d_string(65536);
  fromuni_dstring_byte_map_with_len(out, all.data(), all.size(), map);
  for (uint64_t i = 0; i < out->length; ++i) h = fnv(h, static_cast<unsigned char>(out->buffer[i]));
  free_d_string(out);
  return h;
}

// One line per table: its name and what it converts.
std::vector<std::string> conversions(const chmap *m) {
  std::vector<std::string> lines;
  const jp_maptb *jp[12] = {m->euc_to_uni, m->jis_to_uni, m->sjs_to_uni, m->uni_to_euc,
                            m->uni_to_jis, m->uni_to_sjs, m->euc_to_sjs, m->euc_to_jis,
                            m->jis_to_euc, m->jis_to_sjs, m->sjs_to_euc, m->sjs_to_jis};
  for (int k = 0; k < 12; ++k) lines.push_back("jp" + std::to_string(k) + " " + std::to_string(jp_digest(jp[k])));
  lines.push_back("big5 " + std::to_string(code_tab_digest(m->big5)));
  lines.push_back("gb " + std::to_string(code_tab_digest(m->gb)));
  lines.push_back("ksc " + std::to_string(code_tab_digest(m->ksc)));
  lines.push_back("iso count " + std::to_string(m->iso_count));
  for (uint32_t i = 0; i < m->iso_count; ++i)
    lines.push_back("iso" + std::to_string(i) + " " + std::to_string(byte_map_digest(m->iso[i])));
  for (uint32_t k = 0; k < CHMAP_CODE_PAGES; ++k)
    lines.push_back(std::string("cp") + chmap_code_page_slots[k].key + " " +
                    std::to_string(byte_map_digest(m->code_pages[k])));
  lines.push_back("spare " + std::to_string(byte_map_digest(m->spare)));
  lines.push_back("koi8r " + std::to_string(byte_map_digest(m->koi8r)));
  return lines;
}

const chmap *built() { return cjk_test::built_chmap(); }

// The conversions of chmap.bin as loaded, computed once.
const std::vector<std::string> &built_conversions() {
  static const std::vector<std::string> lines = conversions(built());
  return lines;
}

// A moved copy of a memory image: relocated from where it was built.
template <class T, class Relocate>
T *moved_image(const void *built_at, Block &copy, Relocate relocate, plmr *region) {
  uint64_t delta;
  int sign;
  am_delta_sign(copy.data(), reinterpret_cast<uintptr_t>(built_at), &delta, &sign);
  return relocate(copy.data(), delta, sign, region);
}

bool inside(const void *p, const void *start, uint64_t length) {
  const auto a = reinterpret_cast<uintptr_t>(p), s = reinterpret_cast<uintptr_t>(start);
  return a >= s && a < s + length;
}

int32_t test_key(int salt) {
  return static_cast<int32_t>((static_cast<uint32_t>(getpid()) << 8) ^ 0x3d000000u) + salt;
}

void remove_segment(int32_t key) {
  const int id = shmget(key, 0, 0);
  if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}

class TableImages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(built(), nullptr); }
  byte_map *cp1252() {
    static byte_map *map = load_txt_byte_map((cjk_test::zxine_dir() + "charmaps/cp1252.txt").c_str());
    return map;
  }
};

// --- Sizes ------------------------------------------------------------------

TEST_F(TableImages, SizesAreTheBytesUsed) {
  const chmap *m = built();
  EXPECT_EQ(mem_jp_maptb(m->euc_to_uni), 133168u);
  EXPECT_EQ(mem_jp_maptb(m->sjs_to_uni), 48u + 2 * 133120u);  // with the CP932 table
  for (const cjk_code_tab *tab : {m->big5, m->gb, m->ksc}) EXPECT_EQ(mem_big5_tab(tab), 393280u);
  {
    Block b(mem_jp_maptb(m->sjs_to_uni));
    EXPECT_EQ(serialize_jp_maptb(b.data(), m->sjs_to_uni), b.size);
  }
  {
    Block b(mem_ksc_tab(m->ksc));
    EXPECT_EQ(serialize_ksc_tab(b.data(), m->ksc), b.size);
  }
  for (const byte_map *bm : {m->koi8r, m->code_pages[0], m->iso[1]}) {
    Block b(mem_byte_map(bm));
    EXPECT_EQ(serialize_byte_map(b.data(), bm), b.size);
    EXPECT_EQ(b.size % 8, 0u);
  }
  Block b(mem_chmap(m));
  EXPECT_EQ(serialize_chmap(b.data(), m), b.size);
  to_uni three = {{m->euc_to_uni->table, nullptr, m->sjs_to_uni->cp932_table}};
  Block t(mem_to_uni(&three));
  EXPECT_EQ(serialize_to_uni(t.data(), &three), t.size);
  EXPECT_EQ(t.size, 24u + 2 * 133120u);
}

// --- CJK tables ---------------------------------------------------------------

TEST_F(TableImages, JapaneseTableMovedKeepsEveryCell) {
  for (const jp_maptb *tb : {built()->sjs_to_uni, built()->uni_to_jis}) {
    Block b(mem_jp_maptb(tb));
    serialize_jp_maptb(b.data(), tb);
    Block moved(b.size);
    memcpy(moved.data(), b.data(), b.size);
    plmr *region = init_plmr(65536);
    jp_maptb *copy = deserialize_jp_maptb(moved.data(), region);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(jp_digest(copy), jp_digest(tb));
    EXPECT_TRUE(inside(copy->table[0], moved.data(), moved.size));
    EXPECT_EQ(copy->cp932_table != nullptr, tb->cp932_table != nullptr);
    free_plmr(region);
    // On the heap, released with its own operation.
    jp_maptb *heap = moved_image<jp_maptb>(b.data(), moved, offset_pointers_jp_maptb_with_plmr, nullptr);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(jp_digest(heap), jp_digest(tb));
    rm_relocated_jp_maptb(heap);
  }
}

TEST_F(TableImages, JapaneseFileFormHoldsItsTables) {
  ScratchFile direct("direct"), buffered("buffered");
  const jp_maptb *tb = built()->sjs_to_uni;
  ASSERT_EQ(create_mmapfile_direct_jp_maptb(tb, direct.path()), 1);
  uint64_t size = 0;
  ASSERT_EQ(create_mmapfile_jp_maptb(tb, buffered.path(), &size), 1);
  EXPECT_EQ(size, mem_jp_maptb(tb));
  const std::string bytes = direct.read();
  EXPECT_EQ(bytes.size(), 48u + 2 * 133120u);
  EXPECT_EQ(kx_get_le64(reinterpret_cast<const unsigned char *>(bytes.data())), 0u);  // file form
  EXPECT_EQ(buffered.read().size(), bytes.size());
  for (const ScratchFile *f : {&direct, &buffered}) {
    jp_maptb *mapped = get_mmap_jp_maptb(f->path());
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(jp_digest(mapped), jp_digest(tb));
    EXPECT_TRUE(inside(mapped->cp932_table[255], mapped->map_address, mapped->map_length));
    free_mmap_jp_maptb(mapped);
  }
  // Another kind: the header and one table.
  ASSERT_EQ(create_mmapfile_direct_jp_maptb(built()->euc_to_jis, direct.path()), 1);
  EXPECT_EQ(direct.read().size(), 133168u);
}

TEST_F(TableImages, Big5FamilyMappedFromAFile) {
  ScratchFile file("tab");
  const cjk_code_tab *tabs[3] = {built()->big5, built()->gb, built()->ksc};
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(create_mmapfile_direct_big5_tab(tabs[k], file.path()), 1);
    EXPECT_EQ(file.read().size(), 393280u);
    cjk_code_tab *mapped = k == 0 ? get_mmap_big5_tab(file.path())
                           : k == 1 ? get_mmap_gb_tab(file.path())
                                    : get_mmap_ksc_tab(file.path());
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->mark, -1);
    EXPECT_EQ(mapped->count, 65536u);
    EXPECT_TRUE(inside(mapped->uni_to_code, mapped->map_address, mapped->map_length));
    EXPECT_TRUE(inside(mapped->code_to_uni + 65535, mapped->map_address, mapped->map_length));
    EXPECT_EQ(code_tab_digest(mapped), code_tab_digest(tabs[k]));
    rm_big5_tab(mapped);  // a header over an image: left alone
    EXPECT_EQ(code_tab_digest(mapped), code_tab_digest(tabs[k]));
    free_mmap_big5_tab(mapped);
  }
}

TEST_F(TableImages, Big5TableInASharedSegmentOfAnotherProcess) {
  const int32_t key = test_key(1);
  uint64_t size = 0;
  void *segment = share_mem_gb_tab(built()->gb, key, &size);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(size, 393280u);
  const uint64_t expected = code_tab_digest(built()->gb);
  const int status = in_child([&] {
    shmdt(segment);
    gb_tab *tab = get_shmem_gb_tab(key, size);
    return tab != nullptr && tab->mark == -1 && code_tab_digest(tab) == expected;
  });
  shmdt(segment);
  remove_segment(key);
  EXPECT_EQ(status, 0);
}

// --- Byte maps ------------------------------------------------------------------

TEST_F(TableImages, ByteMapForms) {
  const byte_map *bm = cp1252();
  ASSERT_NE(bm, nullptr);
  ScratchFile direct("direct"), buffered("buffered");
  ASSERT_EQ(create_mmapfile_direct_byte_map(bm, direct.path()), 1);
  uint64_t size = 0;
  ASSERT_EQ(create_mmapfile_byte_map(bm, buffered.path(), &size), 1);
  EXPECT_EQ(size, mem_byte_map(bm));
  EXPECT_EQ(direct.read().size(), size);
  for (const ScratchFile *f : {&direct, &buffered}) {
    byte_map *mapped = get_mmap_byte_map(f->path());
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->owner, -1);
    EXPECT_EQ(byte_map_digest(mapped), byte_map_digest(bm));
    rm_byte_map(mapped, -1);  // left alone
    EXPECT_EQ(byte_map_digest(mapped), byte_map_digest(bm));
    free_mmap_byte_map(mapped);
  }
  // A map with nothing mapped has no reverse table.
  ScratchFile text("empty.txt");
  text.write("# nothing\n");
  byte_map *empty = load_txt_byte_map(text.path());
  ASSERT_NE(empty, nullptr);
  Block b(mem_byte_map(empty));
  EXPECT_EQ(b.size, 72u + 512u);
  serialize_byte_map(b.data(), empty);
  am_relocation_window window(b.data(), b.size);
  byte_map *copy = deserialize_byte_map(b.data(), nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(byte_map_digest(copy), byte_map_digest(empty));
  rm_relocated_byte_map(copy);
  rm_byte_map(empty, 0);
}

// --- Character maps ---------------------------------------------------------------

TEST_F(TableImages, ChmapBufferFormMovedConvertsAsLoaded) {
  Block b(mem_chmap(built()));
  ASSERT_EQ(serialize_chmap(b.data(), built()), b.size);
  Block moved(b.size);
  memcpy(moved.data(), b.data(), b.size);
  plmr *region = init_plmr(65536);
  chmap *copy;
  {
    am_relocation_window window(moved.data(), moved.size);
    copy = moved_image<chmap>(b.data(), moved, offset_pointers_chmap_with_plmr, region);
  }
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->owner, -1);
  EXPECT_EQ(conversions(copy), built_conversions());
  rm_chmap(copy, -1);  // left alone
  EXPECT_EQ(jp_digest(copy->euc_to_uni), jp_digest(built()->euc_to_uni));
  free_plmr(region);
  chmap *heap = moved_image<chmap>(b.data(), moved, offset_pointers_chmap_with_plmr, nullptr);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(conversions(heap), built_conversions());
  rm_relocated_chmap(heap);
}

TEST_F(TableImages, ChmapFileFormsMappedConvertAsLoaded) {
  ScratchFile direct("direct"), buffered("buffered");
  ASSERT_EQ(create_mmapfile_direct_chmap(built(), direct.path()), 1);
  uint64_t size = 0;
  ASSERT_EQ(create_mmapfile_chmap(built(), buffered.path(), &size), 1);
  EXPECT_EQ(size, mem_chmap(built()));
  EXPECT_EQ(direct.read().size(), size);
  for (const ScratchFile *f : {&direct, &buffered}) {
    chmap *mapped = get_mmap_chmap(f->path());
    ASSERT_NE(mapped, nullptr);
    EXPECT_NE(mapped->region, nullptr);
    EXPECT_EQ(conversions(mapped), built_conversions());
    free_mmap_chmap(mapped);
  }
  plmr *region = init_plmr(65536);
  chmap *with_region = get_mmap_chmap_with_plmr(direct.path(), region);
  ASSERT_NE(with_region, nullptr);
  EXPECT_EQ(with_region->region, nullptr);
  EXPECT_EQ(conversions(with_region), built_conversions());
  free_mmap_chmap(with_region);
  free_plmr(region);
}

TEST_F(TableImages, ChmapMappedInAnotherProcess) {
  ScratchFile file("chmap.img");
  ASSERT_EQ(create_mmapfile_direct_chmap(built(), file.path()), 1);
  const std::vector<std::string> &expected = built_conversions();
  const std::string path = file.path();
  EXPECT_EQ(in_child([&] {
              chmap *m = get_mmap_chmap(path.c_str());
              return m != nullptr && conversions(m) == expected;
            }),
            0);
}

TEST_F(TableImages, ChmapFromASharedSegmentInAnotherProcess) {
  const int32_t key = test_key(2);
  uint64_t size = 0;
  void *segment = share_mem_chmap(built(), key, &size);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(size, mem_chmap(built()));
  const std::vector<std::string> &expected = built_conversions();
  const int status = in_child([&] {
    shmdt(segment);  // the child attaches on its own, elsewhere if the system wants
    chmap *m = get_shmem_chmap(key, size);
    return m != nullptr && m->region != nullptr && conversions(m) == expected;
  });
  shmdt(segment);
  remove_segment(key);
  EXPECT_EQ(status, 0);
}

TEST_F(TableImages, ChmapWithoutIsoPartsAndWithTheSpareSlot) {
  chmap *m = init_chmap();
  m->code_pages[chmap_code_page_slot(4)] = cp1252();
  m->spare = cp1252();
  Block b(mem_chmap(m));
  EXPECT_EQ(b.size, 512u + 2 * mem_byte_map(cp1252()));
  serialize_chmap(b.data(), m);
  EXPECT_EQ(kx_get_le32(b.data() + 160), 0u);
  EXPECT_EQ(kx_get_le64(b.data() + 168), 0u);
  am_relocation_window window(b.data(), b.size);
  chmap *copy = deserialize_chmap(b.data(), nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->iso, nullptr);
  ASSERT_NE(copy->spare, nullptr);
  EXPECT_TRUE(inside(copy->spare->forward, b.data(), b.size));
  EXPECT_EQ(byte_map_digest(copy->spare), byte_map_digest(cp1252()));
  d_string *out = init_d_string(16);
  EXPECT_EQ(map_chmap(out, "\xC9t\xE9", 85, 4, copy), 1);
  EXPECT_STREQ(out->buffer, "\xC3\x89t\xC3\xA9");
  free_d_string(out);
  rm_relocated_chmap(copy);
  m->code_pages[chmap_code_page_slot(4)] = nullptr;
  m->spare = nullptr;
  rm_chmap(m, 0);
}

TEST_F(TableImages, LoadFailuresAreReported) {
  RecordingHooks hooks;
  EXPECT_EQ(get_mmap_chmap("/nonexistent/chmap.img"), nullptr);
  EXPECT_TRUE(hooks.saw("/nonexistent/chmap.img: cannot open file\n"));
  ScratchFile file("cut");
  ASSERT_EQ(create_mmapfile_direct_chmap(built(), file.path()), 1);
  const std::string whole = file.read();
  for (size_t length : {size_t{8}, size_t{600}, whole.size() / 2, whole.size() - 8}) {
    file.write(whole.substr(0, length));
    hook_reports().clear();
    EXPECT_EQ(get_mmap_chmap(file.path()), nullptr) << length;
    EXPECT_TRUE(hooks.saw("mmap() load error\n")) << length;
  }
  EXPECT_EQ(get_shmem_chmap(test_key(3), 4096), nullptr);
}

// --- Damaged images ---------------------------------------------------------------

enum class Kind { kByteMap, kJapanese, kBig5, kChmap };

struct Damage {
  const char *name;
  Kind kind;
  size_t at;      // byte offset from the image start
  uint64_t value;
  int width;      // bytes written little-endian
  bool offset;    // value is an offset from the image start (a stored address)
};

class DamagedTableImages : public TableImages, public ::testing::WithParamInterface<Damage> {
 protected:
  // A small image of each kind: cp1252, EUC to UCS-2, Big5, and a map with
  // a Japanese table, KSC, two ISO parts and a code page.
  Block image(Kind kind) {
    switch (kind) {
      case Kind::kByteMap: return build(mem_byte_map(cp1252()), [&](void *p) { serialize_byte_map(p, cp1252()); });
      case Kind::kJapanese:
        return build(mem_jp_maptb(built()->euc_to_uni), [&](void *p) { serialize_jp_maptb(p, built()->euc_to_uni); });
      case Kind::kBig5:
        return build(mem_big5_tab(built()->big5), [&](void *p) { serialize_big5_tab(p, built()->big5); });
      case Kind::kChmap: break;
    }
    chmap m{};
    m.euc_to_uni = built()->euc_to_uni;
    m.ksc = built()->ksc;
    byte_map *iso[2] = {nullptr, cp1252()};
    m.iso = iso;
    m.iso_count = 2;
    m.code_pages[0] = cp1252();
    return build(mem_chmap(&m), [&](void *p) { serialize_chmap(p, &m); });
  }
  template <class F>
  Block build(uint64_t size, F serialize) {
    Block b(size);
    serialize(b.data());
    return b;
  }
  bool relocates(Kind kind, Block &b) {
    am_relocation_window window(b.data(), b.size);
    switch (kind) {
      case Kind::kByteMap: {
        byte_map *c = offset_pointers_byte_map(b.data(), 0, 1);
        rm_relocated_byte_map(c);
        return c != nullptr;
      }
      case Kind::kJapanese: {
        jp_maptb *c = offset_pointers_jp_maptb(b.data(), 0, 1);
        rm_relocated_jp_maptb(c);
        return c != nullptr;
      }
      case Kind::kBig5: {
        big5_tab *c = offset_pointers_big5_tab(b.data(), 0, 1);
        rm_relocated_cjk_code_tab(c);
        return c != nullptr;
      }
      case Kind::kChmap: break;
    }
    chmap *c = offset_pointers_chmap(b.data(), 0, 1);
    rm_relocated_chmap(c);
    return c != nullptr;
  }
};

TEST_P(DamagedTableImages, AreRefusedInsideAWindow) {
  const Damage &d = GetParam();
  Block b = image(d.kind);
  ASSERT_TRUE(relocates(d.kind, b));
  ASSERT_LE(d.at + d.width, b.size);
  const uint64_t value = d.offset ? reinterpret_cast<uintptr_t>(b.data()) + d.value : d.value;
  for (int k = 0; k < d.width; ++k) b.data()[d.at + k] = static_cast<unsigned char>(value >> (8 * k));
  EXPECT_FALSE(relocates(d.kind, b));
}

// Byte map: forward table at 72, reverse at 584. Japanese table: row index
// at 48, rows from 2096. Big5: arrays at 64 and 262208. Chmap: header 512,
// the EUC table at 512, KSC at 133680, the ISO array at 526960, its second
// byte map at 526976, the code page after it.
constexpr size_t kKsc = 512 + 133168, kIsoArray = kKsc + 393280, kIsoMap = kIsoArray + 16;
INSTANTIATE_TEST_SUITE_P(
    Images, DamagedTableImages,
    ::testing::Values(
        Damage{"byte map forward outside", Kind::kByteMap, 40, uint64_t{1} << 40, 8, true},
        Damage{"byte map forward null", Kind::kByteMap, 40, 0, 8, false},
        Damage{"byte map forward misaligned", Kind::kByteMap, 40, 73, 8, true},
        Damage{"byte map reverse past the end", Kind::kByteMap, 56, 0xFFFF, 4, false},
        Damage{"byte map range not the reverse length", Kind::kByteMap, 48, 1, 4, false},
        Damage{"byte map last code beyond 16 bits", Kind::kByteMap, 52, 0x12345, 4, false},
        Damage{"byte map reverse null", Kind::kByteMap, 64, 0, 8, false},
        Damage{"japanese table null", Kind::kJapanese, 32, 0, 8, false},
        Damage{"japanese index outside", Kind::kJapanese, 32, uint64_t{1} << 36, 8, true},
        Damage{"japanese row missing", Kind::kJapanese, 48 + 8 * 7, 0, 8, false},
        Damage{"japanese rows out of order", Kind::kJapanese, 48 + 8 * 3, 2096, 8, true},
        Damage{"japanese row past the end", Kind::kJapanese, 48 + 8 * 255, 133168 - 256, 8, true},
        Damage{"japanese cp932 outside", Kind::kJapanese, 40, 133168, 8, true},
        Damage{"big5 count", Kind::kBig5, 40, 65537, 4, false},
        Damage{"big5 small count", Kind::kBig5, 40, 16, 4, false},
        Damage{"big5 array outside", Kind::kBig5, 48, 262208, 8, true},
        Damage{"big5 array null", Kind::kBig5, 56, 0, 8, false},
        Damage{"big5 code beyond 16 bits", Kind::kBig5, 64 + 4 * 0x4E00 + 2, 1, 1, false},
        Damage{"chmap iso count", Kind::kChmap, 160, 0x7FFFFFFF, 4, false},
        Damage{"chmap iso count past the array", Kind::kChmap, 160, 1000, 4, false},
        Damage{"chmap iso entry outside", Kind::kChmap, kIsoArray + 8, uint64_t{1} << 41, 8, true},
        Damage{"chmap japanese slot outside", Kind::kChmap, 40, uint64_t{1} << 42, 8, true},
        Damage{"chmap ksc damaged", Kind::kChmap, kKsc + 40, 3, 4, false},
        Damage{"chmap iso map damaged", Kind::kChmap, kIsoMap + 40, 0, 8, false},
        Damage{"chmap code page slot outside", Kind::kChmap, 176, uint64_t{1} << 43, 8, true}),
    quv_test::named_by<&Damage::name>);

}  // namespace
