#!/usr/bin/env bash
# Runs two builds of fsm-explain on the same inputs and compares what they
# leave: output.txt byte for byte, standard error with the code offset and
# the executable's file name taken out (they differ between builds), and the
# exit code.
#
#     bench/compare.sh OLD_PROGRAM NEW_PROGRAM [WORK_DIR]
#
# The inputs: the benchmark's 1 MiB text, its construction patterns, and the
# edge cases of the trace (empty text, empty pattern, a byte 0 in the text or
# the pattern, a pattern of 401 bytes, positions across 9/10, 99/100, ...).
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
work=${3:-/dev/shm/fsm-compare-$$}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
here=$(dirname "$(realpath "$0")")

python3 - "$work/inputs" "$here" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[2])
import bench
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
cases = {
    "text-1MiB": bench.make_text(1 << 20, 1) + b"\r\n" + bench.PATTERN + b"\r\n",
    "empty": b"",
    "empty-text": b"\r\nab\r\n",
    "empty-pattern": b"abcab\r\n",
    "empty-pattern-long": b"ab" * 60000 + b"\r\n",
    "byte0-text": b"a\x00b\r\nab\r\n",
    "byte0-late": b"ab" * 5000 + b"\x00b\r\nab\r\n",
    "byte0-pattern": b"abc\r\na\x00\r\n",
    "pattern-401": b"abc\r\n" + b"a" * 401 + b"\r\n",
    "pattern-400": b"ab" * 300 + b"\r\n" + b"a" * 400 + b"\r\n",
    "digits": b"a" * 123456 + b"\r\naa\r\n",
    "m-100": b"ab" * 3000 + b"\r\n" + b"ab" * 50 + b"\r\n",
    "cr-lone": b"ab\rcd\r\r\nx\ry\r\n",
    "sub-line1": b"ab\x1acd\r\nxy\r\n",
    "sub-line2": b"abc\r\nxy\x1az\r\n",
    "no-line-end": b"abcabc\r\nbc",
    "three-lines": b"abc\nbc\nmore\n",
    "cr-many": b"".join(b"ab" * 500 + b"\r" for _ in range(3000)) + b"\r\n" + b"a\rb\r\r\n",
    "crlf-across-blocks": b"ab" * 524287 + b"a\r\nab\r\n",
    "sub-across-blocks": b"ab" * 524288 + b"\x1ab\r\nab\r\n",
    "high-bytes": bytes(range(128, 256)) * 40 + b"\r\n" + bytes(range(200, 256)) + b"\r\n",
}
for name, pattern in bench.worst_patterns():
    cases["worst-" + name.split(",")[0].replace(" ", "_").replace("^", "")] = b"abc\r\n" + pattern + b"\r\n"
for name, data in cases.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
PY

differ=0
for input in "$work"/inputs/*; do
  name=$(basename "$input")
  for which in old new; do
    dir="$work/$which"
    rm -rf "$dir" && mkdir -p "$dir"
    cp "$input" "$dir/input.txt"
    program=$old; [ "$which" = new ] && program=$new
    (cd "$dir" && set +e; "$program" >stdout.txt 2>stderr.txt; echo $? >code.txt)
    sed -E 's/ in module .* at [0-9A-F]{8}\./ in module PROGRAM at OFFSET./' "$dir/stderr.txt" >"$dir/stderr-plain.txt"
  done
  for file in output.txt stdout.txt stderr-plain.txt code.txt; do
    if [ -e "$work/old/$file" ] || [ -e "$work/new/$file" ]; then
      if ! cmp -s "$work/old/$file" "$work/new/$file"; then
        echo "DIFFER: $name: $file"
        differ=1
      fi
    fi
  done
done
if [ $differ = 0 ]; then echo "same: $(ls "$work/inputs" | wc -l) inputs"; fi
exit $differ
