// The records every module hands the host: the image-information record
// vi_mcn and the entry record its entry list points at. All four modules
// share this layout; each defines its records with QUV_DEFINE_MODULE.
#pragma once

#include <cstddef>
#include <cstdint>

// Image-information record, 120 bytes.
struct vi_mcn_record {
  char text[24];          // "Quv_Image_Information=" and two NULs
  uint32_t magic;         // 0xB0BDEBED
  uint32_t zero1;
  uint64_t eight;         // 8
  char release[5];        // "d.dd" and NUL
  char edition;           // one letter; NUL in the utility module
  char build_id[20];      // 16 characters, NUL-padded
  char build_date[12];    // "Mon dd yyyy" and NUL
  uint8_t zero2[18];
  const void *pcns;       // entry list
  const char *notice;     // one NUL-terminated line
  char version[4];        // "001"
  uint32_t zero3;
};

// Entry record, 80 bytes.
struct mcn_pcn_record {
  uint16_t zero;
  uint8_t ff[6];          // six 0xFF bytes
  uint64_t a1024;
  uint64_t b1024;
  char name[16];          // 8 characters, NUL-padded
  const void *entry;      // entry function
  uint64_t kind;          // 3 procedure, 1 function module
  uint64_t n9683;
  uint32_t stamp;         // module stamp
  uint32_t zero4;
  uint64_t fifteen;
};

static_assert(sizeof(vi_mcn_record) == 120 && offsetof(vi_mcn_record, magic) == 24 &&
                  offsetof(vi_mcn_record, eight) == 32 && offsetof(vi_mcn_record, release) == 40 &&
                  offsetof(vi_mcn_record, edition) == 45 && offsetof(vi_mcn_record, build_id) == 46 &&
                  offsetof(vi_mcn_record, build_date) == 66 && offsetof(vi_mcn_record, zero2) == 78 &&
                  offsetof(vi_mcn_record, pcns) == 96 && offsetof(vi_mcn_record, notice) == 104 &&
                  offsetof(vi_mcn_record, version) == 112 && offsetof(vi_mcn_record, zero3) == 116,
              "vi_mcn layout");
static_assert(sizeof(mcn_pcn_record) == 80 && offsetof(mcn_pcn_record, ff) == 2 &&
                  offsetof(mcn_pcn_record, a1024) == 8 && offsetof(mcn_pcn_record, name) == 24 &&
                  offsetof(mcn_pcn_record, entry) == 40 && offsetof(mcn_pcn_record, kind) == 48 &&
                  offsetof(mcn_pcn_record, n9683) == 56 && offsetof(mcn_pcn_record, stamp) == 64 &&
                  offsetof(mcn_pcn_record, fifteen) == 72,
              "entry record layout");

constexpr uint32_t QUV_MCN_MAGIC = 0xB0BDEBEDu;
constexpr uint64_t QUV_KIND_PROCEDURE = 3;
constexpr uint64_t QUV_KIND_FUNCTION = 1;

#define QUV_MODULE_RELEASE "1.00"
#define QUV_MODULE_BUILD_ID "1.00.00.00M1B001"

// Defines pcn_<RECORD>, mcn_pcns, vi_mcn, himodcn and mcn_main for one module.
//   QUV_DEFINE_MODULE(QUVLEXOR, "quvlexor", quvlexor, QUV_KIND_PROCEDURE,
//                     0x51564C58u, 'M', "notice text")
#define QUV_DEFINE_MODULE(RECORD, NAME, ENTRY, KIND, STAMP, EDITION, NOTICE)                  \
  extern "C" {                                                                              \
  mcn_pcn_record pcn_##RECORD = {0,     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},                 \
                                 1024,  1024,                                               \
                                 NAME,  reinterpret_cast<const void *>(&ENTRY),             \
                                 KIND,  9683,                                               \
                                 STAMP, 0,                                                  \
                                 15};                                                       \
  const void *mcn_pcns[2] = {&pcn_##RECORD, nullptr};                                       \
  vi_mcn_record vi_mcn = {"Quv_Image_Information=",                                         \
                          QUV_MCN_MAGIC,                                                    \
                          0,                                                                \
                          8,                                                                \
                          QUV_MODULE_RELEASE,                                               \
                          EDITION,                                                          \
                          QUV_MODULE_BUILD_ID,                                              \
                          {},                                                               \
                          {},                                                               \
                          mcn_pcns,                                                         \
                          NOTICE,                                                           \
                          "001",                                                            \
                          0};                                                               \
  void himodcn() {}                                                                         \
  void *mcn_main(void *anchor1, void *anchor2) {                                            \
    quv_host_attach(anchor1, anchor2);                                                      \
    himodcn();                                                                              \
    quv_module_set_build_date(vi_mcn.build_date);                                           \
    return &vi_mcn;                                                                         \
  }                                                                                         \
  }

// Writes the compile date ("Mon dd yyyy") into the record's date field.
inline void quv_module_set_build_date(char *date12) {
  const char *d = __DATE__;  // "Mmm dd yyyy", day blank-padded
  for (int i = 0; i < 11; ++i) date12[i] = (i == 4 && d[i] == ' ') ? '0' : d[i];
  date12[11] = 0;
}
