# bash completion for vorl. Recipes and presets come from `vorl list`, so they are always current.
# "N  Name" per recipe. `vorl list` pads a recipe's name to 28 characters; a longer name runs on
# to the next blank.
_vorl_recipes() {
  local line n field rest
  "$1" list 2>/dev/null | while IFS= read -r line; do
    [[ $line == "recipe  "* ]] || continue
    field=${line:11:28} rest=${line:39}
    [[ $rest == " "* || -z $rest ]] || field+=${rest%% *}
    field=${field%"${field##*[! ]}"}
    n=${line:8:2}
    printf '%s  %s\n' "${n% }" "$field"
  done
}

_vorl() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local IFS=$'\n'
  case $prev in
    --recipe)
      # "0 Fix .JPG to .jpg": the number is what is inserted; the names show when several match.
      local r
      COMPREPLY=()
      for r in $(_vorl_recipes "${COMP_WORDS[0]}"); do [[ $r == "$cur"* ]] && COMPREPLY+=("$r"); done
      if [ ${#COMPREPLY[@]} -eq 1 ]; then COMPREPLY=("${COMPREPLY[0]%% *}"); fi
      compopt -o nosort 2>/dev/null  # in number order, not 0, 1, 10, 11...
      return ;;
    --preset)
      local p
      COMPREPLY=()
      for p in $("${COMP_WORDS[0]}" list 2>/dev/null | sed -n 's/^preset  //p'); do
        [[ $p == "$cur"* ]] && COMPREPLY+=("$p")
      done
      return ;;
    --steps)
      COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur"))
      return ;;
    --csv)
      COMPREPLY=($(compgen -f -X '!*.csv' -- "$cur") $(compgen -d -- "$cur"))
      return ;;
    --out)
      COMPREPLY=($(compgen -d -- "$cur"))
      return ;;
    --format)
      COMPREPLY=($(IFS=$' \n' compgen -W 'text json' -- "$cur"))
      return ;;
    --undo)
      COMPREPLY=($("${COMP_WORDS[0]}" --history 2>/dev/null | cut -d' ' -f1 | grep -F -- "$cur"))
      return ;;
    --json|--filter|--regex)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    local options='-r --recurse --hidden --filter --regex --out --copy --auto-fix --skip-errors --apply
      --preset --recipe --steps --json --csv --help --version --folders --sidecars --edit --history --undo --format --'
    COMPREPLY=($(IFS=$' \n' compgen -W "$options" -- "$cur"))
  elif [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(IFS=$' \n' compgen -W 'undo list' -- "$cur") $(compgen -f -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -o bashdefault -F _vorl vorl
