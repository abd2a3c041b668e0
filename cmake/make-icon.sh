#!/usr/bin/env bash
# make-icon.sh RSVG_CONVERT SVG ICO SIZE...: renders the SVG at each size and packs the pictures into
# one Windows icon, each kept as PNG (which Windows reads since Vista). The Windows build runs it
# (cmake/WindowsIcon.cmake).
set -euo pipefail
rsvg="$1" svg="$2" ico="$3"
shift 3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

byte() { printf "\\x$(printf %02x "$(($1 & 255))")"; }
le16() { byte "$1"; byte "$(($1 >> 8))"; }
le32() { le16 "$(($1 & 65535))"; le16 "$(($1 >> 16))"; }

size=""
for size in "$@"; do
    "$rsvg" --width "$size" --height "$size" --format png --output "$work/$size.png" "$svg"
done
# ICONDIR, then one ICONDIRENTRY a picture (a width or height of 256 is written as 0), then the
# pictures themselves.
offset=$((6 + 16 * $#))
{
    le16 0
    le16 1
    le16 $#
    for size in "$@"; do
        bytes="$(stat -c %s "$work/$size.png")"
        byte "$((size % 256))"
        byte "$((size % 256))"
        byte 0
        byte 0
        le16 1
        le16 32
        le32 "$bytes"
        le32 "$offset"
        offset=$((offset + bytes))
    done
    for size in "$@"; do
        cat "$work/$size.png"
    done
} >"$ico.partial"
mv "$ico.partial" "$ico"
