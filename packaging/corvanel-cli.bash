# Tab completion for corvanel-cli: its commands, each command's options, the values of
# --type, --mode, --by and --kind, and files for the report and the operands. tests/completion_test.sh
# checks it against corvanel-cli --help.

_corvanel_cli() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    --type)
      mapfile -t COMPREPLY < <(compgen -W 'auto text binary' -- "$cur")
      return
      ;;
    --mode)
      mapfile -t COMPREPLY < <(compgen -W 'keep remove outside' -- "$cur")
      return
      ;;
    --by)
      mapfile -t COMPREPLY < <(compgen -W 'address link' -- "$cur")
      return
      ;;
    --kind)
      # A list separated by commas: the kind being typed after the last comma.
      local kinds='too_short too_long crc field_length element_length unknown_element unclosed
        unopened stuffing outside sequence_gap sequence_repeat sequence_back sequence_restart'
      local done=${cur%"${cur##*,}"}
      mapfile -t COMPREPLY < <(compgen -P "$done" -W "$kinds" -- "${cur##*,}")
      compopt -o nospace
      return
      ;;
    -o)
      _filedir
      return
      ;;
    --address | --mecs)
      # Free text: hexadecimal digits.
      return
      ;;
    --every)
      # A number of seconds.
      return
      ;;
  esac
  $split && return

  if ((cword == 1)); then
    mapfile -t COMPREPLY < <(compgen -W 'analyze export problems links watch timeline --help --version' -- "$cur")
    return
  fi

  local options
  case ${words[1]} in
    analyze) options='--type --json -o' ;;
    export) options='--type --mode --no-details --address --mecs' ;;
    problems) options='--type --json --kind --by' ;;
    links) options='--type --json --by' ;;
    watch) options='--type --json --every' ;;
    timeline) options='--type --json' ;;
    *) return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    _filedir
  fi
} &&
  complete -F _corvanel_cli corvanel-cli
