#!/usr/bin/env bash
# Runs the README's crontab line as cron would (with sh) and its check-crc script, on logs
# they should pass and on logs they should report: only a log read to its end without CRC
# failures passes.
#   readme_recipe_test.sh CORVANEL_CLI SOURCE_DIR
set -uo pipefail
cli=$1
readme=$2/README.md
samples=$2/samples
command -v jq >/dev/null || {
  echo "jq is missing (Debian package jq)" >&2
  exit 1
}

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/bin"
ln -s "$(realpath "$cli")" "$folder/bin/corvanel-cli"

# The crontab line: the command after its five time fields.
entry=$(grep -m1 -E '^    ([0-9*]+ +){5}corvanel-cli analyze --json' "$readme") || {
  echo "FAIL: no crontab line with corvanel-cli analyze --json in README.md" >&2
  exit 1
}
cron_command=$(sed -E 's/^ *([^ ]+ +){5}//' <<<"$entry")
cron_log=$(grep -oE '/var/log/[^ ]+' <<<"$cron_command" | head -n 1)
# The script: the bash block that begins with #!/bin/bash and names check-crc.
sed -n '/^```bash$/,/^```$/p' "$readme" | sed '1d;$d' >"$folder/check-crc"
grep -q '^# check-crc' "$folder/check-crc" || {
  echo "FAIL: no check-crc script in README.md" >&2
  exit 1
}

python3 - "$samples" "$folder" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from make_traffic import wire_frame
good = wire_frame(0x0041, 0, bytes.fromhex("02 00 00 52 41 44 49 4F 20 31 20"))
bad = bytearray(good)
bad[-2] ^= 1
open(sys.argv[2] + "/clean.bin", "wb").write(good * 3 + b"\xff")  # a stray stop byte is no CRC failure
open(sys.argv[2] + "/crc.bin", "wb").write(good + bytes(bad) + good)
PY

failures=0
# expect WHAT LOG PASSES: the crontab line prints nothing and the script exits with 0
# (PASSES=yes), or the line prints its message and the script fails (no).
expect() {
  local output status
  output=$(PATH="$folder/bin:$PATH" sh -c "${cron_command//$cron_log/$2}" 2>/dev/null)
  PATH="$folder/bin:$PATH" bash "$folder/check-crc" "$2" 2>/dev/null
  status=$?
  if [ "$3" = yes ] && { [ -n "$output" ] || [ "$status" -ne 0 ]; }; then
    echo "FAIL: $1: the crontab line reports '$output', the script exits with $status" >&2
    failures=$((failures + 1))
  elif [ "$3" = no ] && { [ -z "$output" ] || [ "$status" -eq 0 ]; }; then
    echo "FAIL: $1: the crontab line reports '$output', the script exits with $status" >&2
    failures=$((failures + 1))
  fi
}
expect "a log without CRC failures" "$folder/clean.bin" yes
expect "a log with a CRC failure" "$folder/crc.bin" no
expect "the bundled sample (9 CRC failures)" "$samples/encoder-traffic.bin" no
expect "a missing log" "$folder/missing.bin" no
expect "a log that cannot be read to its end" /proc/self/mem no

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the README's recipes failed" >&2
  exit 1
fi
echo "The README's crontab line and check-crc pass a clean log and report the 4 others"
