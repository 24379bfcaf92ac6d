// The national-language extension of the host toolkit: encoding numbers by
// name, transcoders between two encodings, the session encoding and locale,
// and the Unicode services (transcoders into code points, the class of a
// code point).
//
// A module loads the extension by name ("tknls", case-blind). Encoding
// names are case-blind, '_' counts as '-' and trailing blanks do not count
// ("cp_1252" is "CP-1252" is "cp1252"). Numbers:
//   QUV_ENC_UTF16 (25) is UTF-16 and QUV_ENC_UTF32 (28) UTF-32 in the
//   machine's byte order; the others are the host's own and listed below.
//
// Conversions never stop at a character that cannot be written in the
// target, nor at bytes that are not valid in the source: such a character
// becomes the target's substitute ('?', U+FFFD in the Unicode forms) and
// the conversion answers QUV_NLS_PARTIAL. A result that does not fit the
// output is cut at a character boundary and answers QUV_NLS_TRUNCATED.
// Both are warnings: the output and its length are valid.
#pragma once

#include <cstdint>

#include "host/host_table.h"

struct quv_nls;         // a loaded extension (opaque)
struct quv_transcoder;  // a transcoder between two encodings (opaque)

enum : int32_t {
  QUV_NLS_UNKNOWN_ENCODING = static_cast<int32_t>(0x803fe801u),  // no encoding of that name/number
  QUV_NLS_NO_TRANSCODER = static_cast<int32_t>(0x803fe802u),     // the pair cannot be converted
  QUV_NLS_NO_EXTENSION = static_cast<int32_t>(0x803fe803u),      // no extension of that name
  QUV_NLS_BAD_ARGUMENT = static_cast<int32_t>(0x803fe804u),
  QUV_NLS_FAILED = static_cast<int32_t>(0x803fe807u),    // the conversion failed; no output
  QUV_NLS_PARTIAL = static_cast<int32_t>(0x803fe808u),   // some characters not converted
  QUV_NLS_TRUNCATED = static_cast<int32_t>(0x803fe813u), // output full; result cut
  // The code point has no class: unassigned, a surrogate, private use, or
  // beyond U+10FFFF.
  QUV_NLS_UNASSIGNED = static_cast<int32_t>(0x803fe814u),
};

// Encoding numbers.
enum : int32_t {
  QUV_ENC_LATIN1 = 1,      // ISO-8859-1, "latin1"
  QUV_ENC_CP1252 = 2,      // "cp1252", "windows-1252", "wlatin1"
  QUV_ENC_LATIN9 = 3,      // ISO-8859-15
  QUV_ENC_ASCII = 4,       // "us-ascii", "ascii"
  QUV_ENC_UTF8 = 20,       // "utf-8", "utf8"
  QUV_ENC_UTF16 = 25,      // UTF-16, machine order
  QUV_ENC_UTF16LE = 26,
  QUV_ENC_UTF16BE = 27,
  QUV_ENC_UTF32 = 28,      // UTF-32, machine order: one code point per unit
  QUV_ENC_SHIFT_JIS = 30,  // "shift-jis", "sjis", "cp932"
  QUV_ENC_EUC_JP = 31,     // "euc-jp"
  QUV_ENC_GB2312 = 32,     // "gb2312", "euc-cn"
  QUV_ENC_GBK = 33,        // "gbk", "cp936"
  QUV_ENC_BIG5 = 34,       // "big5", "cp950"
  QUV_ENC_EUC_KR = 35,     // "euc-kr", "cp949"
};

// Locale codes of the session, from its encoding.
enum : int32_t {
  QUV_LOCALE_WESTERN = 1,                // the single-byte Western and Unicode encodings
  QUV_LOCALE_CHINESE_SIMPLIFIED = 25,    // GB2312, GBK
  QUV_LOCALE_CHINESE_TRADITIONAL = 26,   // Big5
  QUV_LOCALE_JAPANESE = 75,              // Shift-JIS, EUC-JP
  QUV_LOCALE_KOREAN = 76,                // EUC-KR
};

// Requests of the Unicode services.
enum : int32_t {
  // A transcoder from an encoding into 32-bit code points in machine order
  // (the encoding QUV_ENC_UTF32).
  QUV_UNI_TO_CODE_POINTS = 20,
};

// Class bits of code points: one bit per general category of the Unicode
// character database, in groups. Letters: Lu, Ll, Lo, Lt, Lm. Punctuation
// and symbols: Ps, Po, Pe, Sm, Sc, Sk, So, Pc, Pd, and the two quote
// categories Pi and Pf share one bit. Numbers: Nd, No, Nl. Neutral: the
// separators Zs, Zl, Zp, the controls Cc, the format characters Cf and the
// marks Mn, Mc, Me.
enum : int32_t {
  QUV_UC_LU = 0x1,
  QUV_UC_LL = 0x2,
  QUV_UC_LO = 0x4,
  QUV_UC_PS = 0x8,
  QUV_UC_PO = 0x10,
  QUV_UC_PE = 0x20,
  QUV_UC_ND = 0x40,
  QUV_UC_NO = 0x80,
  QUV_UC_ZS = 0x200,
  QUV_UC_ZL = 0x400,
  QUV_UC_ZP = 0x800,
  QUV_UC_CC = 0x1000,
  QUV_UC_CF = 0x2000,
  QUV_UC_MN = 0x4000,
  QUV_UC_MC = 0x8000,
  QUV_UC_ME = 0x10000,
  QUV_UC_LT = 0x20000,
  QUV_UC_LM = 0x40000,
  QUV_UC_SM = 0x80000,
  QUV_UC_SC = 0x100000,
  QUV_UC_SK = 0x200000,
  QUV_UC_SO = 0x400000,
  QUV_UC_PC = 0x800000,
  QUV_UC_PD = 0x1000000,
  QUV_UC_PQ = 0x2000000,  // Pi and Pf
  QUV_UC_NL = 0x4000000,
};

struct quv_national_routines {
  uint32_t size;  // sizeof(quv_national_routines) as the host built it

  // Loads the extension of that name (name_len < 0: NUL-terminated).
  int32_t (*load)(const char *name, int32_t name_len, quv_nls **out);
  int32_t (*unload)(quv_nls *nls);

  // The number of an encoding name (name_len < 0: NUL-terminated).
  int32_t (*encoding_number)(quv_nls *nls, const char *name, int32_t name_len,
                             int32_t *number);
  // The same for a name held one 32-bit unit per character.
  int32_t (*encoding_number_wide)(quv_nls *nls, const uint32_t *name, int32_t count,
                                  int32_t *number);
  // The canonical name of a number into buf (NUL-terminated); *length (may
  // be null) receives its full length.
  int32_t (*encoding_name)(quv_nls *nls, int32_t number, char *buf, int32_t size,
                           int32_t *length);

  // The session: its encoding's number, and its locale: *code receives the
  // locale code (QUV_LOCALE_*), enc4 (5 bytes, may be null) the first four
  // characters of the session encoding's name, lower case, NUL-terminated.
  int32_t (*session_encoding)(quv_nls *nls, int32_t *number);
  int32_t (*session_locale)(quv_nls *nls, int32_t *code, char *enc4);
  // 1 when the byte is printable in the session encoding (bytes of
  // multi-byte characters count as printable), else 0.
  int32_t (*printable)(quv_nls *nls, int32_t byte);

  // A transcoder from one encoding number to another.
  int32_t (*transcoder_create)(quv_nls *nls, int32_t from, int32_t to, quv_transcoder **out);
  int32_t (*transcoder_destroy)(quv_transcoder *t);
  // 1 when both ends are the same encoding (nothing needs converting).
  int32_t (*transcoder_identity)(quv_transcoder *t);
  // The exact size in bytes of the converted text; answers 0 or
  // QUV_NLS_PARTIAL as the conversion would.
  int32_t (*transcode_size)(quv_transcoder *t, const void *in, int32_t in_len,
                            int32_t *out_len);
  // Converts in_len bytes into out (capacity out_size); *out_len receives
  // the bytes written. Answers 0, QUV_NLS_PARTIAL, QUV_NLS_TRUNCATED or a
  // failure (then *out_len is 0).
  int32_t (*transcode)(quv_transcoder *t, const void *in, int32_t in_len, void *out,
                       int32_t out_size, int32_t *out_len);

  // --- Unicode services ---------------------------------------------------
  // A transcoder for a request (QUV_UNI_*) from an encoding number; it is
  // used and destroyed as any other transcoder. An unknown request answers
  // QUV_NLS_BAD_ARGUMENT.
  int32_t (*unicode_transcoder_create)(quv_nls *nls, int32_t from, int32_t request,
                                       quv_transcoder **out);
  // The class bit of a code point (QUV_UC_*) into *bit; QUV_NLS_UNASSIGNED
  // (and 0) for a code point without one.
  int32_t (*code_point_class)(quv_nls *nls, uint32_t code_point, int32_t *bit);
};

// ---- Call stubs (module side). Without a host or without the family they
// answer QUV_RC_NOT_SERVED (0 for the yes/no answers).
int32_t nls_load(const char *name, int32_t name_len, quv_nls **nls);
int32_t nls_unload(quv_nls *nls);
int32_t nls_encoding_number(quv_nls *nls, const char *name, int32_t name_len, int32_t *number);
int32_t nls_encoding_number_wide(quv_nls *nls, const uint32_t *name, int32_t count,
                                 int32_t *number);
int32_t nls_encoding_name(quv_nls *nls, int32_t number, char *buf, int32_t size,
                          int32_t *length);
int32_t nls_session_encoding(quv_nls *nls, int32_t *number);
int32_t nls_session_locale(quv_nls *nls, int32_t *code, char *enc4);
int32_t nls_printable(quv_nls *nls, int32_t byte);
int32_t nls_transcoder_create(quv_nls *nls, int32_t from, int32_t to, quv_transcoder **t);
int32_t nls_transcoder_destroy(quv_transcoder *t);
int32_t nls_transcoder_identity(quv_transcoder *t);
int32_t nls_transcode_size(quv_transcoder *t, const void *in, int32_t in_len, int32_t *out_len);
int32_t nls_transcode(quv_transcoder *t, const void *in, int32_t in_len, void *out,
                      int32_t out_size, int32_t *out_len);
int32_t nls_unicode_transcoder_create(quv_nls *nls, int32_t from, int32_t request,
                                      quv_transcoder **t);
int32_t nls_code_point_class(quv_nls *nls, uint32_t code_point, int32_t *bit);
