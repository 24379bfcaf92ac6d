#!/usr/bin/env python3
"""The text parts of the German rule tagger, in suffix mode.

make_german.py DIC AFF OUT_DIR

DIC and AFF are the German speller's word list and affix file
(hunspell-de-de). Every stem is expanded by unmunch (de_forms.py), and a
form gets the classes the list's own morphology gives it:

- a capitalised form is a noun (N), its lemma the stem (the -ung nouns and
  the feminine -e nouns their own singular, de_forms.lemma_of); so is the
  capitalised form of an infinitive or of a declined adjective that the
  list lacks ("Herunterfahren", "Folgendes": nouns made of them);
- a lower-case form counts only when the speller takes it as a word of its
  own (`hunspell -G`) and its stem is not one that lives only inside
  compounds (ONLYINCOMPOUND; NEEDAFFIX stems without an affix): the
  lower-case forms that only begin, join or end a compound ("datei" of
  "Paketdatei") are no words and get no class of their own; a noun's
  lower-case form that is no word is kept as the noun, so that the suffix
  look-up finds a compound's last part;
- the class of a lower-case form follows its stem's paradigm flags: a stem
  with conjugation flags (I, X, Y, Z, W) is a verb, its infinitive and
  conjugated forms V with the infinitive as lemma, while the forms its
  flags D (present participle), A, C, B, L and O make are adjectives (A);
  a stem with the adjective flags A or C and no conjugation flag is an
  adjective (A); a past participle listed on its own (ge...t, ge...en,
  with or without a separable prefix, whose verb the list holds) is V and A,
  its verb as lemma; any other lower-case stem without inflection flags is
  an adverb or particle (ADV);
- a closed-class list of ours comes first: articles and determiners (DET),
  pronouns (PRO, the polite "Sie", "Ihnen" capitalised too), prepositions
  (PREP), conjunctions (CONJ), numerals (DNUM), adverbs (ADV) and the forms of the
  auxiliary and modal verbs (V, their infinitive as lemma), each also
  capitalised (a heading's "Eine" is still the article).

Open classes (N, A, V, ADV) may classify an unknown word by a known ending
of 4 bytes or more, so that compounds ("Paketdateien") take the class and
the lemma of their last part ("Paketdatei").

The grammatical rules (rules.txt) come from the same morphology and the
capitalisation convention, for the words that keep two readings (a
capitalised word at a sentence start, which is looked up as written and
in lower case): after a determiner or a preposition a word read as a noun
and a verb or adjective is the noun; at a sentence start a word read as a
noun and a verb followed by a pronoun is the verb ("Gehen Sie"), and one
read as a noun and an adjective followed by a noun the adjective
("Bestimmte Optionen").

First names (miscfiles' propernames, NAMES) are proper nouns (PN) where the
list lacks them or holds them only as a name (a capitalised stem that takes
no ending but the genitive "s": "Michael/S"); a name the list holds as a
noun ("Rose/Nm", "Mark/EPTm") stays the noun.

A lower-case word the list holds without inflection that is a simple
preposition written together with a noun of the list ("zugunsten": zu +
Gunsten, "mitsamt": mit + Samt) is a preposition, unless it begins one of
the list's verbs (a separable particle: "zurecht" of "zurechtfinden") or is
a zu-infinitive ("anzutun").

A declined past participle ("markierten", "bereitgestellte") is its verb
first, its adjective second, as the undeclined participle is.

OUT_DIR receives dic.txt, rules.txt and recipe.txt.
"""
import gzip
import os
import re
import subprocess
import sys

from de_forms import affix_rules, compound_flags, expand, lemma_of, suffixed
from make_dictionary_only import entry, write_case_semantic

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES = "/usr/share/dict/propernames.gz"

CLOSED = {
    "DET": "der die das dem den des ein eine einem einen einer eines kein keine keinem keinen "
           "keiner keines dieser diese dieses diesem diesen jener jene jenes jenem jenen "
           "jeder jede jedes jedem jeden mancher manche manches manchem manchen "
           "solcher solche solches solchem solchen welcher welche welches welchem welchen "
           "mein meine meinem meinen meiner meines dein deine deinem deinen deiner deines "
           "sein seine seinem seinen seiner seines ihr ihre ihrem ihren ihrer ihres "
           "unser unsere unserem unseren unserer unseres euer eure eurem euren eurer eures "
           "alle aller allen alles allem beide beiden beider einige einigen einiger "
           "mehrere mehreren mehrerer viele vielen vieler wenige wenigen weniger sämtliche",
    "PRO": "ich du er sie es wir ihr mich dich sich uns euch mir dir ihm ihn ihnen man wer "
           "was wem wen wessen jemand jemanden jemandem niemand niemanden niemandem nichts "
           "etwas dies dessen deren denen selbst selber einander",
    "PREP": "in an auf aus bei mit nach von vor zu zum zur über unter um durch für gegen ohne "
            "seit bis hinter neben zwischen wegen trotz während statt anstatt am im ins vom "
            "beim ans aufs durchs fürs ums übers unters vors hinters außer außerhalb "
            "innerhalb oberhalb unterhalb entlang gegenüber gemäß laut mittels per pro "
            "samt sowie inklusive exklusive bezüglich hinsichtlich zwecks anhand aufgrund "
            "infolge mithilfe de van",
    "CONJ": "und oder aber denn sondern dass daß weil wenn als ob obwohl obgleich damit doch "
            "sowie falls bevor nachdem während sobald solange sofern soweit sodass indem "
            "weder noch entweder sowohl bzw",
    "DNUM": "null eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf zwanzig "
            "dreißig vierzig fünfzig hundert tausend",
    "ADV": "nicht sehr auch noch schon nur immer nie niemals hier dort da dann jetzt heute "
           "morgen gestern sofort oft bald wieder so wie warum wo wann ja nein vielleicht "
           "gern gerne dazu dabei dafür dagegen damit danach daher darum darin darauf "
           "daraus darüber darunter davon davor dadurch dahin deshalb deswegen trotzdem "
           "also etwa ebenfalls ebenso zudem außerdem bereits erst mehr weniger meist "
           "meistens stets zuerst zuletzt zusammen sonst eben halt mal ganz gar kaum fast "
           "bisher nun wohl zwar jedoch allerdings jedenfalls hierbei hierzu hierfür "
           "wodurch womit wofür worauf woran worin wovon",
}

# Polite forms, capitalised inside a sentence too.
CAPITALISED = {"PRO": "Sie Ihnen", "DET": "Ihr Ihre Ihrem Ihren Ihrer Ihres"}

AUXILIARIES = {
    "sein": "bin bist ist sind seid war warst waren wart sei seist seien wäre wärst wären "
            "wärt gewesen sein",
    "haben": "habe hast hat haben habt hatte hattest hatten hattet hätte hättest hätten "
             "hättet gehabt",
    "werden": "werde wirst wird werden werdet wurde wurdest wurden wurdet würde würdest "
              "würden würdet geworden worden",
    "können": "kann kannst können könnt konnte konntest konnten konntet könnte könntest "
              "könnten gekonnt",
    "müssen": "muss musst müssen müsst musste musstest mussten müsste müssten gemusst",
    "sollen": "soll sollst sollen sollt sollte solltest sollten solltet gesollt",
    "wollen": "will willst wollen wollt wollte wolltest wollten gewollt",
    "dürfen": "darf darfst dürfen dürft durfte durftest durften dürfte dürften gedurft",
    "mögen": "mag magst mögen mögt mochte mochten möchte möchtest möchten möchtet",
}

CONJUGATION = set("IXYZW")
ADJECTIVE_MADE = set("DACBLO")
SEPARABLE = ("ab", "an", "auf", "aus", "bei", "ein", "fest", "fort", "her", "hin", "los",
             "mit", "nach", "vor", "weg", "weiter", "zu", "zurück", "zusammen", "um", "durch",
             "über", "unter", "wieder", "heraus", "herein", "hinaus", "hinein", "voran")
OPEN = ("N", "A", "V", "ADV")
PARTICIPLES = set()  # the forms read first as a verb's past participle


def accepted(words):
    """The words the speller takes as words of their own."""
    run = subprocess.run(["hunspell", "-d", "de_DE", "-G", "-i", "utf-8"],
                         input="\n".join(words) + "\n", capture_output=True, text=True)
    return set(run.stdout.split())


INSEPARABLE = ("be", "emp", "ent", "er", "ge", "miss", "ver", "zer", "über", "unter", "hinter",
               "wider")
# The stem vowels of strong participles and of their infinitives
# ("geschrieben": schreiben, "gefunden": finden, "genommen": nehmen).
ABLAUT = (("ie", "ei"), ("o", "e"), ("o", "ie"), ("o", "i"), ("u", "i"), ("a", "e"),
          ("a", "i"), ("a", "ei"), ("i", "ei"), ("u", "e"), ("o", "ü"), ("o", "ä"))


def participle_verb(form, verbs):
    """The verb whose past participle FORM is (ge...t or ge...en after an
    optional separable prefix, or a verb of an inseparable prefix without
    ge, its stem vowel changed as strong verbs change it), when the list
    holds it; else None. A verb in -ieren takes no ge ("markiert")."""
    if form.endswith("iert") and form[:-1] + "en" in verbs:
        return form[:-1] + "en"
    for prefix in ("",) + SEPARABLE:
        starts = [(form[len(prefix) + 2:], prefix)] if form.startswith(prefix + "ge") else []
        starts += [(form[len(prefix):], prefix) for p in INSEPARABLE
                   if form.startswith(prefix + p) and len(form) > len(prefix + p) + 3]
        for body, pre in starts:
            for ending, infinitive in (("t", "en"), ("et", "en"), ("t", "n"), ("en", "en")):
                if not body.endswith(ending) or len(body) <= len(ending) + 1:
                    continue
                core = body[:-len(ending)]
                candidates = [core]
                if ending == "en":
                    candidates += [core[:i] + b + core[i + len(a):] for a, b in ABLAUT
                                   for i in [core.rfind(a)] if i >= 0]
                for c in candidates:
                    verb = pre + c + infinitive
                    if verb in verbs and verb != form:
                        return verb
    return None


def weak_participle_verb(lemma, verbs):
    """The verb whose weak past participle LEMMA is (ge...t or ge...et after
    any particle the verb begins with: "bereitgestellt": bereitstellen),
    when the list holds it; else None."""
    verb = participle_verb(lemma, verbs)
    if verb:
        return verb
    for i in range(1, len(lemma) - 4):
        if lemma[i:i + 2] != "ge":
            continue
        for ending in ("et", "t"):
            verb = lemma[:i] + lemma[i + 2:-len(ending)] + "en"
            if lemma.endswith(ending) and verb in verbs:
                return verb
    return None


def infinitive_of(stem, verbs):
    """The verb of an irregular form's stem ("beschrieb", "gab", "fand"):
    the stem with "en" or "n", its stem vowel changed back as strong verbs
    change it, that the list holds; else None."""
    core = stem[:-1] if stem.endswith("e") else stem
    candidates = [core + "en", core + "n"]
    for a, b in ABLAUT:
        i = core.rfind(a)
        if i >= 0:
            candidates.append(core[:i] + b + core[i + len(a):] + "en")
    return next((c for c in candidates if c in verbs), None)


def lower_readings(stem, flags, form, made_by, verbs):
    """The (tag, lemma) readings of the lower-case FORM of STEM."""
    conj = set(flags) & CONJUGATION
    if conj:
        if made_by & ADJECTIVE_MADE and not made_by & CONJUGATION:
            # A present participle's lemma is the participle ("folgende":
            # folgend).
            return [("A", stem + "d" if "D" in made_by and stem.endswith("n") else stem)]
        # A stem that is no infinitive is an irregular form listed on its
        # own ("beschrieb", "enthältst"): its verb where the stem vowel
        # leads to one the list holds, else the form stands for itself.
        return [("V", stem if stem.endswith("n") else infinitive_of(stem, verbs) or form)]
    if set(flags) & set("AC"):
        if form == stem:
            verb = participle_verb(form, verbs)
            if verb:
                PARTICIPLES.add(form)
                return [("V", verb), ("A", stem)]
        return [("A", stem)]
    if not flags or not set(flags) - set("hkemUV"):
        verb = participle_verb(form, verbs)
        if verb:
            PARTICIPLES.add(form)
            return [("V", verb)]
        return [("ADV", stem)]
    return [("ADV", stem)]


def first_names():
    """miscfiles' first names, capitalised letters only; none when it is
    missing."""
    if not os.path.exists(NAMES):
        return set()
    with gzip.open(NAMES, "rt", encoding="utf-8", errors="replace") as f:
        return {w for w in f.read().split() if w.isalpha() and w[:1].isupper() and len(w) > 2}


# Prepositions that are written together with a noun into a preposition of
# their own ("an" + "Hand", "zu" + "Gunsten").
JOINING = ("an", "auf", "in", "mit", "von", "zu")


def joined_preposition(form, readings, verbs):
    """True when FORM, a lower-case word read only as an adverb, is a simple
    preposition written together with a noun of the list."""
    for p in JOINING:
        rest = form[len(p):]
        if not form.startswith(p) or len(rest) < 4 or rest.startswith("zu"):
            continue
        # The noun as the list writes it or its plural in -n or -en
        # ("Gunsten"): the old case endings make adverbs ("zutage", "anfangs").
        cap = rest[:1].upper() + rest[1:]
        if not any(t == "N" and cap in (lemma, lemma + "n", lemma + "en")
                   for t, lemma in readings.get(cap, [])):
            continue
        if any(v.startswith(form) and v != form for v in verbs):
            return False
        return True
    return False


def prefixed(form, flags, lemma):
    """The lemma of a form the list's prefix flags made ("un" U, "ver" V)."""
    for flag, prefix in (("U", "un"), ("V", "ver")):
        if flag in flags and form.startswith(prefix) and not lemma.startswith(prefix):
            return prefix + lemma
    return lemma


def main():
    dic, aff, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    rules = affix_rules(aff)
    marks = compound_flags(aff)
    only, need = marks.get("ONLYINCOMPOUND", ""), marks.get("NEEDAFFIX", "")
    stems = expand(dic, aff)
    verbs = {s for s, fl, _ in stems if s[:1].islower() and set(fl) & CONJUGATION}
    words = accepted(sorted({f for _, _, forms in stems for f, _ in forms}))
    readings = {}  # form -> [(tag, lemma)] in order

    def add(form, tag, lemma):
        got = readings.setdefault(form, [])
        if all(t != tag for t, _ in got):
            got.append((tag, lemma))

    for tag, ws in CLOSED.items():
        for w in ws.split():
            add(w, tag, w)
    for tag, ws in CAPITALISED.items():
        for w in ws.split():
            add(w, tag, w)
    for lemma, ws in AUXILIARIES.items():
        for w in ws.split():
            add(w, "V", lemma)
    closed = set(readings)
    # The first names the list holds only as names: every line of the stem
    # takes no ending but the genitive "s" ("Michael/S", "Thomas").
    names = first_names()
    noun_stems = {s for s, fl, _ in stems if s in names and set(fl) - set("S")}
    names_only = names - noun_stems
    for stem, flags, forms in stems:
        # A lower-case stem that only lives inside compounds (ONLYINCOMPOUND,
        # "datei/Pozm") gives no word, whatever the speller takes.
        if stem[:1].islower() and only and only in flags:
            continue
        made = suffixed(stem, flags, rules)
        for form, _ in forms:
            if form in closed or re.search(r"[0-9,/:;.\s]", form):
                continue
            # A NEEDAFFIX stem ("wert/hke") is no word itself; nor is a
            # single letter (an option's or a variable's name far more often
            # than the interjection "o").
            if form not in words or need and need in flags and form == stem or len(form) < 2:
                continue
            made_by = made.get(form, set())
            if form[:1].isupper():
                if stem in names_only:
                    add(form, "PN", stem)
                    continue
                add(form, "N", lemma_of(stem, flags, form, made_by))
            else:
                for tag, lemma in lower_readings(stem, flags, form, made_by, verbs):
                    add(form, tag, prefixed(form, flags, lemma))
    # A lower-case form read as an adjective and as a conjugated verb form
    # is the adjective first ("rechte": recht, not the past of "rechen");
    # a past participle stays the verb first.
    for form, r in readings.items():
        tags = [t for t, _ in r]
        if form[:1].islower() and "A" in tags and "V" in tags and form not in PARTICIPLES and \
                tags.index("V") < tags.index("A"):
            r.sort(key=lambda tl: 0 if tl[0] == "A" else 1)
    for form, r in readings.items():
        if form[:1].islower() and form not in closed and [t for t, _ in r] == ["ADV"] and \
                joined_preposition(form, readings, verbs):
            r[:] = [("PREP", form)]
    # A weak past participle declined before a noun ("die markierten
    # Dateien") or standing after "ist" is its verb first, as the participle
    # itself is: its adjective lemma ends in t and is a participle of a verb
    # the list holds. A strong one follows its undeclined form where that is
    # read first as the participle ("angemessene" as "angemessen").
    made_of = {}
    for form, r in readings.items():
        if not form[:1].islower() or form in closed:
            continue
        lemma = next((l for t, l in r if t == "A"), "")
        if lemma in PARTICIPLES and lemma != form:
            made_of[lemma] = next((l for t, l in readings.get(lemma, []) if t == "V"), None)
        elif not lemma.endswith("t"):
            continue
        if lemma not in made_of:
            made_of[lemma] = weak_participle_verb(lemma, verbs)
        if made_of[lemma]:
            r[:] = [("V", made_of[lemma])] + [tl for tl in r if tl[0] != "V"]
    # A closed-class word written with a capital inside a sentence (a
    # heading, a line after a colon) is still that word, where the list has
    # no noun of those letters ("Mal", "Morgen"); such a copy classifies no
    # compound by its ending ("Gegenwart" is no form of "wart").
    whole_only = set()
    adverbs = [f for f, r in readings.items() if f[:1].islower() and [t for t, _ in r] == ["ADV"]]
    for form in sorted(closed) + adverbs:
        cap = form[:1].upper() + form[1:]
        if cap not in readings:
            readings[cap] = list(readings[form])
            whole_only.add(cap)
    # Verbs and adjectives written with a capital inside a sentence are
    # nouns made of them ("das Herunterfahren", "Folgendes"): an
    # infinitive's and a declined adjective's capitalised form, where the
    # list has none, is the noun.
    for form in [f for f in readings if f[:1].islower()]:
        cap = form[:1].upper() + form[1:]
        if cap in readings:
            continue
        for tag, lemma in readings[form]:
            if tag == "V" and form == lemma and re.search(r"[^e]e?[lr]?n$", form) or \
                    tag == "A" and re.search(r"e[nrsm]?$", form):
                readings[cap] = [("N", lemma[:1].upper() + lemma[1:])]
                break
    # The first names the list lacks, where it has no word of those letters
    # capitalised, are names.
    for name in sorted(names):
        if name not in readings:
            readings[name] = [("PN", name)]
    # A noun's lower-case form that is no word of its own ("dateien" of
    # "Paketdateien") stays in the table as the noun, so that the suffix
    # look-up finds a compound's last part where it begins and reads it as
    # written ("Dateien").
    for form in [f for f, r in readings.items() if f[:1].isupper()]:
        low = form.lower()
        if low not in readings:
            for tag, lemma in readings[form]:
                if tag == "N":
                    readings[low] = [("N", lemma.lower())]
    with open(os.path.join(out, "dic.txt"), "w", encoding="utf-8") as d:
        for form in sorted(readings):
            entries = []
            for tag, lemma in readings[form]:
                e = entry(form, lemma, tag)
                entries.append(e + (";1" if tag in OPEN and form not in whole_only else ""))
            d.write("%s,%s\n" % (form, ",".join(entries)))
    with open(os.path.join(out, "rules.txt"), "w", encoding="utf-8") as f:
        for context in ("DET", "PREP"):
            for other in ("V", "A"):
                f.write("100 :%s/* :%s/:N\n" % (context, other))
        f.write("100 :sep/* :V/:V :PRO/*\n")
        f.write("100 :sep/* :A/:A :N/*\n")
    with open(os.path.join(out, "recipe.txt"), "w") as f:
        f.write("tokenizer_rules=%s\n" % os.path.join(HERE, "de_tokens.txt"))
        f.write("dic=dic.txt\nrules=rules.txt\nsuffix_dic=1\nencoding=85\n")
        f.write(write_case_semantic(out))


if __name__ == "__main__":
    main()
