"""Reading an apertium part-of-speech model (a ".prob" file of the HMM
tagger) and sorting an analyser's readings into its tag classes.

The file holds, in order (numbers in lttoolbox's compressed form: the top
two bits of the first byte count the bytes that follow; doubles as eight
bytes, most significant first): the open classes (a count, then the class
numbers as differences), the forbidden pairs, the class names, a name to
number index, the "enforce after" rules, the preferred readings, the named
constants, the ambiguity classes (a count, then per class its size and its
members), the dimensions N (classes) and M (ambiguity classes), the
transition matrix a (N x N), the emission probabilities b (a count, then
per value its class, its ambiguity class and the value), and the pattern
list that sorts a reading into a class: an alphabet of tag symbols, and a
transducer whose final states name the class.

A reading "lemma<tag1><tag2>..." is walked letter by letter (lower case)
and tag by tag, each step also taking the transitions on "any letter" or
"any tag"; its class is the smallest class number among the final states
reached at its end, else the one of the longest prefix that reached a
final state (as apertium's tagger reads its stream), else none.
"""
import re
import struct


class _Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def byte(self):
        if self.pos >= len(self.data):
            raise ValueError("the model ends early at byte %d" % self.pos)
        b = self.data[self.pos]
        self.pos += 1
        return b

    def number(self):
        first = self.byte()
        value = first & 0x3F
        for _ in range(first >> 6):
            value = (value << 8) | self.byte()
        return value

    def text(self):
        return "".join(chr(self.number()) for _ in range(self.number()))

    def double(self):
        if self.pos + 8 > len(self.data):
            raise ValueError("the model ends early at byte %d" % self.pos)
        value = struct.unpack(">d", self.data[self.pos:self.pos + 8])[0]
        self.pos += 8
        return value


class Model:
    """The classes, transitions and emissions of a model, and its sorting
    of readings into classes."""

    def __init__(self, path):
        with open(path, "rb") as f:
            r = _Reader(f.read())
        value, self.open_classes = 0, []
        for _ in range(r.number()):
            value += r.number()
            self.open_classes.append(value)
        for _ in range(r.number()):
            r.number(), r.number()
        self.names = [r.text() for _ in range(r.number())]
        for _ in range(r.number()):
            r.text(), r.number()
        for _ in range(r.number()):
            r.number()
            for _ in range(r.number()):
                r.number()
        for _ in range(r.number()):
            r.text()
        for _ in range(r.number()):
            r.text(), r.number()
        self.ambiguity = []
        for _ in range(r.number()):
            self.ambiguity.append(tuple(sorted(r.number() for _ in range(r.number()))))
        self.n, m = r.number(), r.number()
        if self.n > len(self.names) or m != len(self.ambiguity):
            raise ValueError("the model's dimensions do not match its classes")
        self.a = [[r.double() for _ in range(self.n)] for _ in range(self.n)]
        self.b = {}
        for _ in range(r.number()):
            i, j = r.number(), r.number()
            self.b[(i, j)] = r.double()
        self.ambiguity_index = {s: k for k, s in enumerate(self.ambiguity)}
        # The pattern list: tag symbols, then one transducer.
        symbols = ["<%s>" % r.text() for _ in range(r.number())]
        self.symbol = {s: -(k + 1) for k, s in enumerate(symbols)}
        bias = len(symbols)
        for _ in range(r.number()):
            r.number(), r.number()
        self.trans, self.final = {}, {}
        self.initial = 0
        if r.number() == 1:
            r.text()
            self.initial = r.number()
            base = 0
            for _ in range(r.number()):
                base += r.number()
            states = r.number()
            for current in range(states):
                label = 0
                for _ in range(r.number()):
                    label += r.number() - bias
                    target = (current + r.number()) % states
                    self.trans.setdefault((current, label), []).append(target)
            for _ in range(r.number()):
                state = r.number()
                self.final[state] = r.number()
        self.any_tag = self.symbol.get("<ANY_TAG>")
        self.any_char = self.symbol.get("<ANY_CHAR>")
        self._stationary = None

    def _step(self, states, label, alternative):
        out = []
        for s in states:
            out.extend(self.trans.get((s, label), ()))
            out.extend(self.trans.get((s, alternative), ()))
        return out

    def _final_class(self, states):
        found = [self.final[s] for s in states if s in self.final]
        return min(found) if found else -1

    READING = re.compile(r"<[^>]*>|.")

    def classify(self, reading):
        """The class number of a reading, or -1."""
        states, last = [self.initial], -1
        for m in self.READING.finditer(reading):
            piece = m.group(0)
            if len(piece) > 1 and piece[0] == "<":
                states = self._step(states, self.symbol.get(piece, self.any_tag), self.any_tag)
            else:
                states = self._step(states, ord(piece.lower()), self.any_char)
            if not states:
                return last
            c = self._final_class(states)
            if c != -1:
                last = c
        c = self._final_class(states)
        return c if c != -1 else last

    def stationary(self):
        """How often each class occurs: the stationary distribution of the
        transitions (power iteration)."""
        if self._stationary is None:
            pi = [1.0 / self.n] * self.n
            for _ in range(300):
                nxt = [0.0] * self.n
                for i, p in enumerate(pi):
                    row = self.a[i]
                    for j in range(self.n):
                        nxt[j] += p * row[j]
                total = sum(nxt) or 1.0
                pi = [x / total for x in nxt]
            self._stationary = pi
        return self._stationary

    def emission(self, classes):
        """Per class of a word's set, the probability of the word's
        ambiguity class given that class. A set the model lacks takes the
        smallest of its sets that holds it (as the tagger does); with none,
        every class of the set gets 1."""
        key = tuple(sorted(set(classes)))
        k = self.ambiguity_index.get(key)
        if k is None:
            wider = [s for s in self.ambiguity if set(key) <= set(s)]
            if wider:
                k = self.ambiguity_index[min(wider, key=len)]
        if k is None:
            return {t: 1.0 for t in key}
        return {t: self.b.get((t, k), 0.0) for t in key}
