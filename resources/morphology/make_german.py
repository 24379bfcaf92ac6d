#!/usr/bin/env python3
"""The text parts of the German dictionary-only rule tagger, in suffix mode.

make_german.py FORMS OUT_DIR

FORMS is the German speller's word forms, one a line (its dictionary
expanded by unmunch). Capitalised forms are nouns (N); lower-case forms get
a class by their ending (adjective A, else verb V); a short closed-class list
of ours (articles, pronouns, prepositions, conjunctions, adverbs) comes
first. Noun and open classes may classify an unknown word by a known ending
of 4 bytes or more (compounds: "Haustür" by "Tür"). OUT_DIR receives dic.txt
and recipe.txt.
"""
import os
import re
import sys

from make_dictionary_only import write_case_semantic

HERE = os.path.dirname(os.path.abspath(__file__))

CLOSED = {
    "DET": "der die das dem den des ein eine einem einen einer eines kein keine keinem keinen "
           "keiner keines dieser diese dieses diesem diesen jeder jede jedes jedem jeden "
           "mein meine meinem meinen meiner meines dein deine sein seine ihr ihre unser unsere "
           "euer eure alle",
    "PRO": "ich du er sie es wir ihr mich dich sich uns euch mir dir ihm ihnen man wer was "
           "jemand niemand nichts etwas welcher welche welches",
    "PREP": "in an auf aus bei mit nach von vor zu zum zur über unter um durch für gegen ohne "
            "seit bis hinter neben zwischen wegen trotz während statt am im ins vom beim",
    "CONJ": "und oder aber denn sondern dass daß weil wenn als ob obwohl damit doch sowie "
            "falls bevor nachdem während",
    "ADV": "nicht sehr auch noch schon nur immer nie hier dort da dann jetzt heute morgen "
           "gestern sofort oft bald wieder so wie warum wo wann dort ja nein vielleicht gern",
}

ADJ_ENDINGS = ("lich", "ig", "isch", "bar", "sam", "haft", "los", "voll", "ell", "iv", "al")


def lower_class(word):
    stem = re.sub(r"(e|en|er|es|em|ere|eren|erer|eres|erem|ste|sten|ster|stes|stem)$", "", word)
    for ending in ADJ_ENDINGS:
        if word.endswith(ending) or stem.endswith(ending):
            return "A"
    return "V"


def main():
    forms, out = sys.argv[1:3]
    os.makedirs(out, exist_ok=True)
    closed = {}
    for tag, words in CLOSED.items():
        for w in words.split():
            closed.setdefault(w, [])
            if tag not in closed[w]:
                closed[w].append(tag)
    seen = set()
    with open(forms, encoding="utf-8", errors="replace") as f, \
            open(os.path.join(out, "dic.txt"), "w", encoding="utf-8") as d:
        for w, tags in sorted(closed.items()):
            d.write("%s,%s\n" % (w, ",".join(":" + t for t in tags)))
            seen.add(w)
        for line in f:
            w = line.strip()
            if not w or w in seen or w.startswith("-") or re.search(r"[0-9,/:;.\s]", w):
                continue
            seen.add(w)
            first = w[0]
            tag = "N" if first.isupper() else lower_class(w)
            d.write("%s,:%s;1\n" % (w, tag))
    with open(os.path.join(out, "recipe.txt"), "w") as f:
        f.write("tokenizer_rules=%s\n" % os.path.join(HERE, "de_tokens.txt"))
        f.write("dic=dic.txt\nsuffix_dic=1\nencoding=85\n")
        f.write(write_case_semantic(out))


if __name__ == "__main__":
    main()
