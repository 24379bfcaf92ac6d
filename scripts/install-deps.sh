#!/usr/bin/env bash
# Installs the Debian packages a command needs, only those that are missing,
# and says which it installs and for what.
#
#   install-deps.sh          what the build needs: `make demo`
#   install-deps.sh test     and the peers and corpora the test suites read:
#                            `make test`, `make sanitize`, `make fuzz`,
#                            `make tsan`, CI (`make deps`)
#   install-deps.sh bench    and those only the benchmarks use: `make bench`
set -euo pipefail

# The build: compilers and the libraries quv and its modules link, and the
# open data the resources of misc/ are made from (word lists, dictionaries,
# taggers' lexicons, the Unicode database, the C library's charmaps, the
# fortunes of the English word counts and of the demo). pdftotext is the
# readers' run-time peer, sqlite3 the program the README's examples use.
PACKAGES=(
  cmake g++ make lld pkg-config python3
  libsqlite3-dev sqlite3 libpcre3-dev libxml2-dev zlib1g-dev poppler-utils
  unicode-data locales iso-codes miscfiles fortunes
  wamerican wfrench wngerman wspanish witalian wportuguese wdutch wswedish wpolish wdanish wnorwegian
  hunspell hunspell-tools hunspell-en-us hunspell-fr hunspell-de-de hunspell-es hunspell-vi
  wordnet-base wordnet liblingua-en-tagger-perl
  lttoolbox apertium-en-es apertium-eng-spa apertium-fr-es debian-reference-fr
  mecab-ipadic-utf8 python3-jieba libhangul-data opencc libthai-data libdatrie1-bin
)

# What only the test suites use: GoogleTest, the sanitizer and fuzz builds'
# clang, the peers the suites compare with (ICU, OpenFst, libthai, MeCab,
# apertium's tagger, aspell, scikit-learn, NLTK, Xapian, LAPACK, …), the
# grammar tests' flex and bison, and the corpora they read (manual pages,
# fortunes of other languages, XML and HTML files Debian ships).
TEST_PACKAGES=(
  libgtest-dev libgmock-dev clang libclang-rt-14-dev ccache
  bison flex pcregrep libxml2-utils html2text gettext
  libicu-dev icu-devtools python3-icu libthai-dev mecab apertium aspell aspell-en
  libfst-dev libfst-tools marisa liblapack-dev libarpack2-dev
  python3-numpy python3-scipy python3-sklearn python3-nltk python3-networkx
  python3-ahocorasick python3-xapian
  wbritish fortunes-zh fortunes-ru fortunes-de fortunes-es fortunes-it fortunes-pl
  manpages-ja manpages-fr manpages-nl manpages-pt manpages-sv manpages-da manpages-nb manpages-zh
  xkb-data debian-reference-en debian-policy debian-refcard r-doc-pdf
)

# Peers that the benchmarks alone run beside ours.
BENCH_PACKAGES=(
  libbenchmark-dev libprotobuf-dev libsdsl-dev python3-lxml
  python3-gensim python3-pandas
  libmarisa-dev
  time
  libre2-dev
  libstemmer-dev libhunspell-dev libmecab-dev python3-stemmer
  libxapian-dev libaspell-dev
  libexttextcat-dev python3-langdetect
  libmythes-dev mythes-en-us
)

purpose="the build needs"
case "${1:-}" in
  "") ;;
  test)
    PACKAGES+=("${TEST_PACKAGES[@]}")
    purpose="the build and the tests need"
    ;;
  bench)
    PACKAGES+=("${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}")
    purpose="the build, the tests and the benchmarks need"
    ;;
  *)
    echo "install-deps: unknown set '$1' (none, test or bench)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing the ${#missing[@]} Debian packages $purpose that are missing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
