# A second reading of the work files a rule-set build writes, for the
# comparison suites: per field the term file "<rules>.tc.a<f>.tmp", its
# class files ".clN.tmp", and for the plain classes (1, 2) the steps
# ".m1.tmp" (token keys), ".m2.tmp" (sorted) and ".m3.tmp" (keys and their
# sets, the set numbers counted from the file's first). Terms are words of
# letters and digits; rules use no macros. Usage: rules_file out_dir.
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
import rule_reference as ref  # noqa: E402

NEVER = '(AND,_qwertyuiopasd:"fghjklzxcvbnm",(NOT,_qwertyuiopasd:"fghjklzxcvbnm"))'


def fields_of(line):
    """The field name of each term of a rule, in reading order."""
    out = []
    i = line.index(':') + 1
    while i < len(line):
        c = line[i]
        if c == '"':
            out.append('all')
            j = i + 1
            while j < len(line) and not (line[j] == '"' and line[j - 1] != '\\'):
                j += 1
            i = j + 1
        elif c == '_':
            m = re.match(r'_([^"),:<>]*)', line[i:])
            out.append(m.group(1))
            i += len(m.group(0))
            if i < len(line) and line[i] == ':' and i + 1 < len(line) and line[i + 1] == '"':
                j = i + 2
                while j < len(line) and not (line[j] == '"' and line[j - 1] != '\\'):
                    j += 1
                i = j + 1
        else:
            i += 1
    return out


def classify(entry):
    if entry.startswith(('FIELDEXIST', 'fieldexist')):
        return 6, entry
    if entry.startswith(('FIELDNOTEXIST', 'fieldnotexist')):
        return 7, entry
    if entry.startswith(('KXNUMGT', 'KXNUMLT', 'kxnumgt', 'kxnumlt')):
        return 10, entry
    comma = entry.rfind(',')
    text, rest = entry[:comma], entry[comma:]
    if text.endswith('_L'):
        return 11, text[:-2] + rest
    case = text.endswith('_C')
    if case:
        text = text[:-2]
    # A '?' anywhere makes a question-mark term, before or after a '*'.
    cls = 8 if '?' in text else 3 if '*' in text else 1
    if case:
        cls = {1: 2, 3: 5, 8: 9}[cls]
    return cls, text + rest


def tokens(text):
    return re.findall(r'[A-Za-z0-9\xc0-\xfc]+', text)


def main():
    rules_path, out = sys.argv[1], sys.argv[2]
    names = {}
    files = {}
    t = 0
    lines = [l for l in open(rules_path, encoding='latin-1').read().split('\n') if l]
    for i, line in enumerate(lines):
        ok, code, texts, msg, col = ref.parse(line)
        if not ok or line.split(':')[0].lstrip('R') != str(i):
            if line.split(':')[0].lstrip('R') == str(i):
                t += len(texts)  # numbers the failed reading took stay taken
            line = '%d:%s' % (i, NEVER)
            ok, code, texts, msg, col = ref.parse(line)
        for text, field in zip(texts, fields_of(line)):
            if field not in names:
                names[field] = len(names)
            files.setdefault(names[field], []).append('%s,%d\n' % (text, t))
            t += 1
    for f, entries in files.items():
        base = os.path.join(out, 'rules.tc.a%d.tmp' % f)
        with open(base, 'w', encoding='latin-1') as o:
            o.write(''.join(entries))
        classes = {}
        for e in entries:
            cls, rewritten = classify(e[:-1])
            classes.setdefault(cls, []).append(rewritten + '\n')
        for cls, lines_ in classes.items():
            name = '%s.cl%d.tmp' % (base, cls)
            with open(name, 'w', encoding='latin-1') as o:
                o.write(''.join(lines_))
            if cls not in (1, 2):
                continue
            m1 = []
            for l in lines_:
                comma = l.rfind(',')
                key = '/'.join(w.replace('/', ' s').replace(',', '\\c') for w in tokens(l[:comma]))
                if key:
                    m1.append('%s,%s' % (key, l[comma + 1:]))
            open(name + '.m1.tmp', 'w', encoding='latin-1').write(''.join(m1))
            m2 = sorted(m1, key=lambda s: s.encode('latin-1'))
            open(name + '.m2.tmp', 'w', encoding='latin-1').write(''.join(m2))
            m3, last, n = [], None, 0
            for l in m2:
                key = l[:l.index(',')]
                if key != last:
                    m3.append('%s,%d\n' % (key, n))
                    n += 1
                    last = key
            open(name + '.m3.tmp', 'w', encoding='latin-1').write(''.join(m3))


main()
