#!/usr/bin/perl
# The conversion as a perl script, for comparison; the same bytes as
# quorvane-convert for a well-formed list.
#   perl convert.pl START INPUT LINKS_DB
use strict;
use warnings;

my ($number, $input, $db) = @ARGV;
my ($date, $category, $name, $email) = ("2001년-02월-01일", "WebSource", "Site Editor", "site\@example.com");

open(my $in, '<:raw', $input) or die "$input: $!\n";
open(my $out, '>>:raw', $db) or die "$db: $!\n";

sub escape {
    my ($value) = @_;
    $value =~ s/\|/~~/g;
    return $value;
}

while (my $anchor = <$in>) {
    my $description = <$in> // '';
    tr/\r//d, s/\n\z// for $anchor, $description;
    my ($url) = $anchor =~ m{(http://[^>]*)};
    my ($title) = $anchor =~ m{<b>([^<]*)};
    my ($text) = $description =~ m{^([^<]*)};
    $number++;
    print $out join('|', $number, escape($title), escape($url), $date, $category, '', escape($text), '', $name,
        $email, '0|No|No|0|0|Yes||No'), "\r\n";
}
close($out) or die "$db: $!\n";
