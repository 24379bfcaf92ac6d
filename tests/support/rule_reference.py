# A second reading of the category rule language, written apart from the
# engine's parser, for the comparison suites. It covers the operators with
# and without arguments, bare and fielded quoted terms, presence and numeric
# terms, term values and outputs and a rule value; not weights, attributes
# or macros. Each input line gives one output line:
#   ok|code,code,...|text\x1ftext...|message|column
import sys

KEYWORDS = [("AND", 1, 0), ("ORDDIST_", 18, 1), ("ORD", 10, 0), ("OR", 2, 0),
            ("NOTINSENT", 15, 0), ("NOTINPAR", 16, 0), ("NOTINDIST_", 20, 1),
            ("NOTIN", 14, 0), ("NOT", 3, 0), ("MIN_", 4, 1), ("DIST_", 5, 1),
            ("SENT", 6, 0), ("PARPOS_", 17, 1), ("PAR", 7, 0), ("START_", 8, 1),
            ("END_", 9, 1), ("MINOC_", 11, 1), ("MAXOC_", 19, 1), ("MAXPAR_", 12, 1),
            ("MAXSENT_", 13, 1)]


class Fail(Exception):
    pass


def leading_int(s):
    i = 0
    while i < len(s) and s[i] == ' ':
        i += 1
    j = i
    if j < len(s) and s[j] in '+-':
        j += 1
    k = j
    while k < len(s) and s[k].isdigit():
        k += 1
    return int(s[i:k]) if k > j else 0


def parse(line):
    pos = 1 if line.startswith('R') else 0
    if ':' not in line[pos:]:
        return (0, [], [], "Expecting ':'.", 1)
    pos = line.index(':', pos) + 1
    start = pos
    code, texts, stack, counts = [], [], [], {}
    st = {'pos': pos, 'mark': 1, 'msg': None, 'next': 0, 'done': False}

    def at(k=0):
        p = st['pos'] + k
        return line[p] if p < len(line) else ''

    def fail(m):
        st['msg'] = m
        raise Fail()

    def child():
        if stack:
            counts[stack[-1]] += 1

    def after_close():
        while at() == ' ':
            st['pos'] += 1
        if at() == ',':
            st['pos'] += 1
            while at() == ' ':
                st['pos'] += 1
            st['mark'] = st['pos'] + 1
            if at() not in ('"', '(', '_'):
                fail("Invalid or missing operand.")
        elif at() not in ('', ')', ':'):
            fail("Invalid operand or missing comma.")

    def term(text, kind):
        t = st['next']
        st['next'] += 1
        code.append(1000 + t)
        if kind == 0 and at() == ':':
            st['pos'] += 1
            while at() not in (':', ''):
                st['pos'] += 1
            if at() == ':':
                st['pos'] += 1
                if at() not in ('', ',', ')'):
                    while at() not in (':', ''):
                        st['pos'] += 1
                    if at() == ':':
                        st['pos'] += 1
        texts.append(text)
        child()

    def quoted():
        if at() != '"':
            st['mark'] = st['pos'] + 1
            st['msg'] = "Expecting quotes."
            term('', 0)
            raise Fail()
        st['pos'] += 1
        body = ''
        while at() not in ('', '"'):
            if at() == '\\' and at(1) == '"':
                body += '"'
                st['pos'] += 2
                continue
            body += at()
            st['pos'] += 1
        err = None
        raised_before = st['msg'] is not None
        if '???' in body:
            err = "Undefined macro."
        if at() == '':
            st['mark'] = start + 1
            err = "Unexpected end of rule. Missing close quote."
        else:
            st['pos'] += 1
            if err is None and not raised_before:
                while at() == ' ':
                    st['pos'] += 1
                if at() not in (',', ':', ')'):
                    err = "Syntax Error."
        term(body, 0)
        if err:
            fail(err)
        if raised_before:
            raise Fail()

    try:
        while True:
            c = at()
            if c == '':
                st['mark'] = start + 1
                fail("Unexpected end of rule. (Perhaps missing ')'.)")
            elif c == ' ':
                st['pos'] += 1
            elif c == '"':
                quoted()
            elif c == ',':
                st['pos'] += 1
                st['mark'] = st['pos'] + 1
            elif c == '(':
                st['mark'] = st['pos'] + 1
                st['pos'] += 1
                rest = line[st['pos']:]
                kw = next((k for k in KEYWORDS if rest.startswith(k[0])), None)
                if kw is None:
                    fail("Illegal operator.")
                st['pos'] += len(kw[0])
                arg = None
                if kw[2]:
                    arg = leading_int(line[st['pos']:])
                    while at() not in (',', ''):
                        st['pos'] += 1
                    if kw[1] == 17 and arg > 0:
                        arg -= 1
                else:
                    while at() in (' ', '\n'):
                        st['pos'] += 1
                child()
                if at() not in (',', ')'):
                    fail("Illegal operator or missing comma after operator.")
                code.append(kw[1])
                if arg is not None:
                    code.append(arg)
                node = len(counts)
                counts[node] = 0
                slot = None
                if kw[1] != 3:
                    slot = len(code)
                    code.append(0)
                stack.append(node)
                counts[('slot', node)] = slot
            elif c == ')':
                st['pos'] += 1
                if not stack:
                    st['msg'] = "Too many ')'s in rule."
                    after_close()
                    raise Fail()
                node = stack.pop()
                if counts[('slot', node)] is not None:
                    code[counts[('slot', node)]] = counts[node]
                if not stack:
                    while at() == ' ':
                        st['pos'] += 1
                    if at() in ('', ':'):
                        st['mark'] = st['pos'] + 1
                        break
                    st['msg'] = "Extra characters after end of rule (Too many ')'s)."
                    after_close()
                    raise Fail()
                after_close()
            elif c == '_':
                st['pos'] += 1
                name = ''
                while at() not in ('', '"', ')', ',', ':', '<', '>'):
                    name += at()
                    st['pos'] += 1
                if at() == ':':
                    st['pos'] += 1
                    if at() in ('1', '0'):
                        text = 'FIELDEXIST' if at() == '1' else 'FIELDNOTEXIST'
                        st['pos'] += 1
                        term(text, 1)
                    else:
                        quoted()
                elif at() in ('<', '>'):
                    text = 'KXNUMGT' if at() == '>' else 'KXNUMLT'
                    st['pos'] += 1
                    st['mark'] = st['pos'] + 1
                    bad = False
                    while at() not in ('', ',', ')'):
                        if not (at().isdigit() or at() == '.'):
                            bad = True
                        text += at()
                        st['pos'] += 1
                    term(text, 2)
                    if bad:
                        fail("Expecting a number.")
                else:
                    st['msg'] = "Expecting colon."
                    try:
                        quoted()
                    except Fail:
                        pass
                    raise Fail()
            else:
                st['mark'] = st['pos'] + 1
                fail("Syntax Error.")
    except Fail:
        return (0, code, texts, st['msg'], st['mark'])
    return (1, code, texts, '', st['mark'])


if __name__ == '__main__':
    for raw in sys.stdin.buffer.read().decode('latin-1').split('\n')[:-1]:
        ok, code, texts, msg, col = parse(raw)
        out = '%d|%s|%s|%s|%d' % (ok, ','.join(map(str, code)), '\x1f'.join(texts),
                                  msg if not ok else '', col)
        sys.stdout.buffer.write(out.encode('latin-1') + b'\n')
