"""Noun phrases of Lingua::EN::Tagger (liblingua-en-tagger-perl) for a list
of documents, and the word form both sides are compared in.

For each document the tagger's own methods give:
- listed: the phrases `get_noun_phrases` lists (every phrase of its maximal
  noun phrases cut at prepositions, determiners and numbers, each suffix of
  two or more words, and the single nouns);
- maximal: the phrases `get_max_noun_phrases` lists;
- pieces: the pieces its maximal noun phrases are cut into at prepositions,
  determiners and numbers, those of two or more words (the longest phrases
  without a preposition).
"""
import json
import re
import subprocess

PERL = r'''
use strict;
use warnings;
use JSON::PP;
use Lingua::EN::Tagger;
binmode(STDIN, ':encoding(UTF-8)');
binmode(STDOUT, ':encoding(UTF-8)');
my $tagger = Lingua::EN::Tagger->new(stem => 0);
my $json = JSON::PP->new->canonical;
my $cut = qr/(?:$Lingua::EN::Tagger::PREP|$Lingua::EN::Tagger::DET|$Lingua::EN::Tagger::NUM)+/;
while (my $line = <STDIN>) {
    my $text = $json->decode($line);
    my (%listed, %maximal, @pieces);
    if ($text =~ /\w/) {
        my $tagged = $tagger->add_tags($text);
        %listed = $tagger->get_noun_phrases($tagged);
        %maximal = $tagger->get_max_noun_phrases($tagged);
        for my $mnp ($tagged =~ /($Lingua::EN::Tagger::MNP)/g) {
            for my $piece (split /$cut/, $mnp) {
                my $words = $tagger->_strip_tags($piece);
                push @pieces, $words if defined $words && $words =~ /\S\s+\S/;
            }
        }
    }
    print $json->encode({listed => [sort keys %listed], maximal => [sort keys %maximal],
                         pieces => \@pieces}), "\n";
}
'''


class Missing(Exception):
    """The tagger is not installed."""


def have_tagger():
    return subprocess.run(["perl", "-MLingua::EN::Tagger", "-e", "1"],
                          capture_output=True).returncode == 0


def phrases(texts):
    """One record (listed, maximal, pieces) per text, in order."""
    if not have_tagger():
        raise Missing("liblingua-en-tagger-perl is not installed")
    data = "".join(json.dumps(t) + "\n" for t in texts)
    run = subprocess.run(["perl", "-e", PERL], input=data.encode("utf-8"), capture_output=True,
                         check=True)
    out = [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()]
    if len(out) != len(texts):
        raise RuntimeError("the tagger answered %d of %d documents" % (len(out), len(texts)))
    return out


WORD = re.compile(r"[a-z0-9]+")


def words(text):
    """The lower-case runs of letters and digits: the tagger splits "don't"
    and keeps "x-ray" whole, our groups keep the text's bytes; both come to
    the same words this way, and punctuation between them counts for
    nothing."""
    return " ".join(WORD.findall(text.lower()))


def print_figures(figures, misses):
    """The lines the tests read: "NAME FOUND TOTAL" each, then the misses;
    the status 0."""
    for name, found, total in figures:
        print("%s %d %d" % (name, found, total))
    for m in misses:
        print(m)
    return 0
