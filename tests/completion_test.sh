#!/usr/bin/env bash
# Checks the Tab completion of corvanel-cli against what `corvanel-cli --help` lists, so
# that a command or an option added to the program cannot be missing from it:
# - the first word: every command and every option of the usage line without a command;
# - after a command: exactly the options of that command's usage line;
# - after an option written as OPTION a|b|c: exactly those values (also as OPTION=);
# - operands and -o: files.
#   completion_test.sh COMPLETION_SCRIPT CORVANEL_CLI
set -uo pipefail
completion_script=$1
cli=$2

bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -r "$bash_completion" ]; then
  echo "$bash_completion is missing (Debian package bash-completion)" >&2
  exit 1
fi
# shellcheck disable=SC1090
source "$bash_completion"
# shellcheck disable=SC1090
source "$completion_script"

failures=0

# The words offered for the command LINE with the cursor at its end, one a line, sorted.
# LINE is split into words as bash does: at blanks, and around each "=".
offered() {
  local line=$1 word
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_WORDS=()
  for word in $line; do
    while [[ $word == *=* ]]; do
      [ -n "${word%%=*}" ] && COMP_WORDS+=("${word%%=*}")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [ -n "$word" ] && COMP_WORDS+=("$word")
  done
  [[ $line == *[\ =] ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _corvanel_cli corvanel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort -u
}

# expect WHAT EXPECTED_WORDS LINE: the completion at the end of LINE offers exactly the
# words of EXPECTED_WORDS.
expect() {
  local what=$1 expected actual
  expected=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort -u)
  actual=$(offered "$3")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: $what: completing '$3'" >&2
    diff <(echo "$expected") <(echo "$actual") |
      sed -n 's/^< \(..*\)/  listed, not offered: \1/p; s/^> \(..*\)/  offered, not listed: \1/p' >&2
    failures=$((failures + 1))
  fi
}

option_pattern='-{1,2}[A-Za-z][A-Za-z0-9-]*'
help=$("$cli" --help) || {
  echo "corvanel-cli --help failed" >&2
  exit 1
}

# Usage lines: "corvanel-cli COMMAND [OPTION ...] ..." or "corvanel-cli --help | --version".
commands=()
first_words=""
listed_in_usage=""
while read -r rest; do
  words=$(grep -oE -- "(^|[[ |])$option_pattern" <<<"$rest" | grep -oE -- "$option_pattern" | sort -u | tr '\n' ' ')
  listed_in_usage+=" $words"
  command=${rest%% *}
  if [[ $command == -* ]]; then
    first_words+=" $words"
  else
    commands+=("$command")
    first_words+=" $command"
    expect "options of '$command'" "$words" "corvanel-cli $command -"
  fi
done < <(sed -n 's/^.*corvanel-cli \([a-z-].*\)$/\1/p' <<<"$help")

if [ ${#commands[@]} -eq 0 ]; then
  echo "FAIL: no command found in the usage lines of corvanel-cli --help" >&2
  exit 1
fi
expect "commands and options of the first word" "$first_words" "corvanel-cli "

# Every option of the option list is in some usage line, so it is offered somewhere.
while read -r option; do
  if ! tr ' ' '\n' <<<"$listed_in_usage" | grep -qxF -- "$option"; then
    echo "FAIL: option $option of the option list is in no usage line" >&2
    failures=$((failures + 1))
  fi
done < <(sed -n 's/^ *\(-[^ ,]*\).*$/\1/p' <<<"$help" | grep -oE -- "^$option_pattern")

# Values written as OPTION a|b|c, for each command whose usage line has the option.
values_found=0
while read -r option values; do
  values_found=$((values_found + 1))
  for command in "${commands[@]}"; do
    grep -qE -- "corvanel-cli $command .*$option " <<<"$help" || continue
    expect "values of $option" "${values//|/ }" "corvanel-cli $command $option "
    expect "values of $option=" "${values//|/ }" "corvanel-cli $command $option="
  done
done < <(grep -oE -- "--[a-z-]+ [a-z]+(\|[a-z]+)+" <<<"$help" | sort -u)
if [ "$values_found" -eq 0 ]; then
  echo "FAIL: no option with listed values (OPTION a|b|c) found in corvanel-cli --help" >&2
  failures=$((failures + 1))
fi

# Files, for operands and for the report of -o; options after a command's first operand.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/capture.log" "$folder/capture.bin"
cd "$folder" || exit 1
expect "a log file" "capture.bin capture.log" "corvanel-cli analyze cap"
expect "the report file of -o" "capture.bin capture.log" "corvanel-cli analyze -o cap"
expect "the output file" "capture.bin capture.log" "corvanel-cli export capture.log cap"
expect "an option after an operand" "-o" "corvanel-cli analyze capture.log -o"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the Tab completion failed" >&2
  exit 1
fi
echo "The Tab completion offers the ${#commands[@]} commands, their options and values of corvanel-cli --help"
