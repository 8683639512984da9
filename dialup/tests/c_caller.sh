#!/bin/sh
# Usage: c_caller.sh <build dir> <C source> <C compiler> [compiler flags...]
# Installs the dial-up library's component into a prefix of its own, builds the C program
# against the installed header and pkg-config file in a folder unrelated to the build, and
# runs it with a home of its own: the library must find its resources beside itself and
# the settings store at its XDG place.
set -eu
build=$1
source=$2
compiler=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" --component dunvell >/dev/null
mkdir "$work/elsewhere" "$work/home"
cd "$work/elsewhere"
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
# shellcheck disable=SC2046 # pkg-config's flags are separate words
"$compiler" "$@" -std=c11 -Wall -Wextra -Werror $(pkg-config --cflags dunvell) "$source" -o caller \
  $(pkg-config --libs dunvell)
# The header alone is plain C90 as well.
# shellcheck disable=SC2046 # pkg-config's flags are separate words
printf '#include <dunvell.h>\n' | "$compiler" -std=c89 -pedantic-errors -Wall -Werror $(pkg-config --cflags dunvell) \
  -fsyntax-only -x c -
said=$(env -u XDG_CONFIG_HOME HOME="$work/home" LD_LIBRARY_PATH="$work/prefix/lib" ./caller)
if [ "$said" != "Dial-up connection established." ]; then
  echo "the program said: $said"
  exit 1
fi
grep -q 'Configurations\\Default\\RAS Settings' "$work/home/.config/holvane/talverin/registry.txt"
