# bash completion for linkvetter. The lists below follow linkvetter --help and
# linkvetter tool <name> --help; tests/packaging/completion.py holds them to the program.

_linkvetter_switches=(--pac-url --from --format --json --out --redact --in --image --compare --quiet
  --verbose --no-color --timeout --probe-timeout --version --license --help -h)
_linkvetter_formats=(terminal json md html)
_linkvetter_tools=(cert csr jwt noproxy)
declare -gA _linkvetter_tool_switches=(
  [cert]="--file --request --json --format --no-color --help"
  [csr]="--file --request --json --format --no-color --help"
  [jwt]="--file --request --json --format --no-color --help"
  [noproxy]="--file --address-file --request --json --format --no-color --help"
)
_linkvetter_tool_formats=(terminal json)
# Switches whose argument is a file, and those whose argument is anything else.
_linkvetter_path_switches=(--from --out --file --address-file --request)
_linkvetter_value_switches=(--pac-url --in --image --compare --timeout --probe-timeout)

_linkvetter_has() {
  local word=$1 item
  shift
  for item in "$@"; do [[ $item == "$word" ]] && return 0; done
  return 1
}

# Completes the argument of switch $1 with the word $2; fails when $1 takes none.
_linkvetter_argument() {
  local switch=$1 cur=$2 formats=("${@:3}")
  if [[ $switch == --format ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${formats[*]}" -- "$cur")
  elif _linkvetter_has "$switch" "${_linkvetter_path_switches[@]}"; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  elif _linkvetter_has "$switch" "${_linkvetter_value_switches[@]}"; then
    COMPREPLY=()
  else
    return 1
  fi
  return 0
}

_linkvetter() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local words=("${COMP_WORDS[@]:0:COMP_CWORD}") switches formats joined=""
  COMPREPLY=()
  # --switch=value: bash splits it at the equals sign, or leaves it whole when = is no word break.
  if [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
    unset 'words[-1]'
  elif [[ $cur == --*=* ]]; then
    prev=${cur%%=*}
    cur=${cur#*=}
    joined="$prev="
  fi
  if [[ ${words[1]} == tool ]]; then
    if ((${#words[@]} == 2)); then
      mapfile -t COMPREPLY < <(compgen -W "${_linkvetter_tools[*]}" -- "$cur")
      return 0
    fi
    read -r -a switches <<<"${_linkvetter_tool_switches[${words[2]}]}"
    formats=("${_linkvetter_tool_formats[@]}")
  else
    switches=("${_linkvetter_switches[@]}")
    formats=("${_linkvetter_formats[@]}")
  fi
  if [[ $prev == -* ]] && _linkvetter_argument "$prev" "$cur" "${formats[@]}"; then
    ((${#COMPREPLY[@]})) && COMPREPLY=("${COMPREPLY[@]/#/$joined}")
    return 0
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${switches[*]}" -- "$cur")
  elif ((${#words[@]} == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "tool" -- "$cur")
  fi
  return 0
}

complete -F _linkvetter linkvetter
