#!/usr/bin/perl
# The English peer tagger over the sentences of hand-tagged corpus files:
# each line starting "# text: " is tagged on its own (what follows the
# prefix) and printed as one line of "word<TAB>tag" pairs separated by TABs
# (an empty line where it finds no word). Comparison only.
use strict;
use warnings;
use Lingua::EN::Tagger;

binmode(STDOUT, ':encoding(UTF-8)');
my $tagger = Lingua::EN::Tagger->new(stem => 0, longest_noun_phrase => 0);
for my $path (@ARGV) {
  open(my $in, '<:encoding(UTF-8)', $path) or die "cannot open $path";
  while (my $line = <$in>) {
    chomp $line;
    next unless $line =~ s/^# text: //;
    my @pairs;
    if ($line =~ /\S/) {
      my $tagged = $tagger->add_tags($line) // '';
      while ($tagged =~ m{<([a-z]+)>([^<]*)</\1>}g) {
        push @pairs, "$2\t$1";
      }
    }
    print join("\t", @pairs), "\n";
  }
  close $in;
}
