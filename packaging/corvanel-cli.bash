# Tab completion for corvanel-cli: its commands, each command's options, the values of
# --type and --mode, and files for the report and the operands. tests/completion_test.sh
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
    mapfile -t COMPREPLY < <(compgen -W 'analyze export watch --help --version' -- "$cur")
    return
  fi

  local options
  case ${words[1]} in
    analyze) options='--type -o' ;;
    export) options='--type --mode --no-details --address --mecs' ;;
    watch) options='--type --json --every' ;;
    *) return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    _filedir
  fi
} &&
  complete -F _corvanel_cli corvanel-cli
