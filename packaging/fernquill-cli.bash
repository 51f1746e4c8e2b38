# bash completion for fernquill-cli: verbs, their options, category names
# after --category, folders for SOURCE, --out and --root, files for sqlite.

_fernquill_cli() {
  local cur prev words cword
  _init_completion -n = || return

  local verb="" sub="" i
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      -*) ;;
      *)
        if [[ -z $verb ]]; then
          verb=${words[i]}
        elif [[ $verb == device && -z $sub ]]; then
          sub=${words[i]}
        fi
        ;;
    esac
  done

  case "$prev" in
    --root | --out)
      _filedir -d
      return
      ;;
    --table)
      return
      ;;
    --category)
      local IFS=$'\n' name
      local categories=("Camera Roll" "Photo Stream" "Messages" "Messages Attachments"
        "Contacts" "Call History" "Notes" "App Photos" "App Videos" "WhatsApp"
        "WhatsApp Attachments")
      COMPREPLY=()
      for name in "${categories[@]}"; do
        [[ ${name,,} == "${cur,,}"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
      done
      return
      ;;
  esac

  local options
  case "$verb" in
    "")
      COMPREPLY=($(compgen -W "list scan files sqlite recover device -h --help -V --version" -- "$cur"))
      return
      ;;
    list) options="--root --json -h --help" ;;
    scan) options="--json -q --quiet -v --verbose --password-stdin -h --help" ;;
    recover) options="--out --category --deleted-only -q --quiet --password-stdin -h --help" ;;
    files) options="--json -h --help" ;;
    sqlite) options="--table --json -h --help" ;;
    device)
      case "$sub" in
        "") COMPREPLY=($(compgen -W "info backup -h --help" -- "$cur")) ;;
        info) COMPREPLY=($(compgen -W "-h --help" -- "$cur")) ;;
        backup) COMPREPLY=($(compgen -W "--out --password-stdin -h --help" -- "$cur")) ;;
      esac
      return
      ;;
    *) return ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  # The one positional argument: a backup folder (or "device"), or a database file.
  local positional=0
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      --root | --out | --category | --table) ((i++)) ;;
      -*) ;;
      *) ((positional++)) ;;
    esac
  done
  ((positional > 1)) && return
  case "$verb" in
    scan | recover)
      _filedir -d
      [[ device == "$cur"* ]] && COMPREPLY+=(device)
      ;;
    files) _filedir -d ;;
    sqlite) _filedir ;;
  esac
} &&
  complete -F _fernquill_cli fernquill-cli
