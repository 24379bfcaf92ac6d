// Attribute codes (KX_ATTR_*, driver/term_node.h) of the Unicode taggers'
// words: from a Japanese or Chinese tag, or from the Unicode classes of a
// term's code points.
#pragma once

#include <cstdint>

// Japanese tags, by their first bytes (a tag may be several candidates
// joined by "_"; only its beginning counts): shorter than 2 bytes 1;
// "digit…" 2; "NUM…" 2, "inc…" 32, "SOP…"/"SCP…" 4; "SP", "SC", "SS",
// "SK" 4, "NN" 2; else 1.
int32_t jaNumAttr(const char *tag, int32_t length);
// Chinese tags, by their first byte: "M" 2; "E", "Y", "W" 4; else 1.
int32_t zhNumAttr(const char *tag);

// Unicode class bits of code points, as the host's classification gives
// them (one bit per successful answer, QUV_UC_* of host/national_routines.h),
// in their attribute groups.
enum : uint32_t {
  KX_UCLASS_LETTERS = 0x1u | 0x2u | 0x4u | 0x20000u | 0x40000u,
  KX_UCLASS_PUNCT = 0x8u | 0x10u | 0x20u | 0x3F80000u,     // 0x80000 to 0x2000000
  KX_UCLASS_NUMBERS = 0x40u | 0x80u | 0x100u | 0x3C000000u,  // 0x4000000 to 0x20000000
  KX_UCLASS_NEUTRAL = 0x1FE00u,                             // 0x200 to 0x10000
};

// The code of a term from the class answers of its `count` code points
// (0, or any value that is not a single bit: a failed answer, in no
// group): neutral and letters only 1, else neutral and punctuation only 4,
// else neutral and numbers only 2, else more than one letter and a last
// byte "." 16, else 32. No code points: 1 for an empty text, else 32.
int32_t kxCodePointsAttr(const char *text, int32_t length, const uint32_t *classes,
                         int32_t count);

// The code of a UTF-8 term from the Unicode classes of its characters (the
// module's own table, driver/code_point_classes.h), by the rules of
// assignNumAttr over characters in place of bytes: letters (Lu, Ll, Lt, Lm,
// Lo), punctuation and symbols (P*, S*), numbers (Nd, Nl, No) and neutral
// characters (separators, controls, format characters, marks), with every
// "." and "," and a leading "-" or "+" counted as well. Neutral and letters
// only 1 (« an », ＡＢＣ, e and a combining accent), else neutral and
// punctuation only 4 (« » ， 。 ─ €), else neutral, numbers, dots, commas
// and the sign only 2 (3.14, -1,5, １２３, Ⅻ), else more than one letter and
// a last byte "." 16, else 32; an empty text 1. A byte that starts no
// UTF-8 character counts as U+FFFD, a symbol; a character of no class
// (unassigned, private use) in no group. Asks nothing of the host: any
// thread may call it.
int32_t utf8NumAttr(const char *text, int32_t length);

// The code of a UTF-8 term from the host's Unicode services: its code
// points (the host's transcoder, request 20, into 4 bytes per byte of the
// text), each classified by the host, grouped as kxCodePointsAttr does.
// Bytes that are not UTF-8 become U+FFFD (a symbol). Without the host's
// services no code point comes out: 1 for an empty text, else 32. The
// extension and the transcoder are released before it returns. It asks
// the host, so it serves the step's own thread; on a worker it asks
// nothing and answers as without the host.
int32_t DBCSnumAttr(const char *text, int32_t length);
