#!/bin/sh
# Usage: check_exports.sh <library> <name>...
# Fails unless the functions and data the library defines for others are exactly the names given.
set -eu
library=$1
shift
defined=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TDBRVWi]$/ {print $3}' | sed 's/@.*//' | sort -u)
expected=$(printf '%s\n' "$@" | sort -u)
if [ "$defined" != "$expected" ]; then
    echo "exports of $library:"
    printf '%s\n' "$defined"
    echo "expected:"
    printf '%s\n' "$expected"
    exit 1
fi
