#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# `install-deps.sh bench` adds the packages only the benchmarks use.
set -euo pipefail

PACKAGES=(
  cmake g++ make clang lld libclang-rt-14-dev ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3 libpcre3-dev libxml2-dev zlib1g-dev pkg-config
  unicode-data liblapack-dev libarpack2-dev
  mecab mecab-ipadic-utf8 python3-jieba libhangul-data opencc fortunes fortunes-zh manpages-ja
  python3-numpy python3-scipy python3-sklearn python3-nltk python3-networkx
  libfst-dev libfst-tools wamerican wfrench wbritish miscfiles hunspell-en-us
  libprotobuf-dev libsdsl-dev python3-ahocorasick python3-xapian python3-lxml pcregrep iso-codes wordnet-base wordnet marisa
  python3 icu-devtools gettext locales libicu-dev python3-icu
  libthai-data libdatrie1-bin libthai-dev hunspell-vi
  bison flex fortunes-ru
  liblingua-en-tagger-perl apertium-en-es lttoolbox apertium-fr-es apertium apertium-eng-spa hunspell hunspell-fr manpages-fr debian-reference-fr
  hunspell-tools aspell aspell-en libaspell-dev hunspell-de-de fortunes-de hunspell-es
  wngerman wspanish witalian wportuguese wdutch wswedish wpolish wdanish wnorwegian
  fortunes-es fortunes-it fortunes-pl manpages-nl manpages-pt manpages-sv manpages-da manpages-nb manpages-zh
  xkb-data iso-codes libxml2-utils debian-reference-en html2text poppler-utils debian-policy
)

# Peers that the benchmarks run beside ours, never the build or the tests.
BENCH_PACKAGES=(
  python3-gensim python3-pandas
  libmarisa-dev marisa
  time
  libre2-dev
  libstemmer-dev libhunspell-dev libmecab-dev python3-stemmer
  libxapian-dev
  libexttextcat-dev python3-langdetect
  libmythes-dev mythes-en-us
)
if [ "${1:-}" = "bench" ]; then PACKAGES+=("${BENCH_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
