#!/usr/bin/perl
# The English peer tagger over fortune files: each fortune (the text between
# lines holding only "%") is tagged on its own and printed as one line of
# "word<TAB>tag" pairs separated by TABs. Comparison only.
use strict;
use warnings;
use Lingua::EN::Tagger;

my $tagger = Lingua::EN::Tagger->new(stem => 0, longest_noun_phrase => 0);
local $/ = undef;
for my $path (@ARGV) {
  open(my $in, '<', $path) or die "cannot open $path";
  my $all = <$in>;
  close $in;
  for my $fortune (split /^%\n/m, $all) {
    next if $fortune =~ /^\s*$/;
    my $tagged = $tagger->add_tags($fortune);
    my @pairs;
    while ($tagged =~ m{<([a-z]+)>([^<]*)</\1>}g) {
      push @pairs, "$2\t$1";
    }
    print join("\t", @pairs), "\n";
  }
}
