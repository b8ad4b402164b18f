# bash completion for scrivlock(1): its commands, options and option values,
# and as arguments the units (.pas, .pp), project files and folders.
# Needs nothing of the bash-completion package, so it also works when sourced.

_scrivlock_files()
{
    # Folders, and the files whose extension (any letter case) is one of $1.
    local pattern=$1 path lower
    local IFS=$'\n'
    COMPREPLY=()
    for path in $(compgen -f -- "$cur"); do
        lower=${path,,}
        if [[ -d $path ]]; then
            COMPREPLY+=("$path/")
        elif [[ -z $pattern || $lower == *.@($pattern) ]]; then
            COMPREPLY+=("$path")
        fi
    done
    compopt -o filenames -o nospace 2>/dev/null
    # A file name ends the word; a folder goes on.
    if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} != */ ]]; then
        compopt +o nospace 2>/dev/null
    fi
}

_scrivlock()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands='uncomment recomment status check'
    local options='-h --help --version -p --project -n --dry-run --dialect --keep-lines
        --no-keep-lines --lock-timeout -r --recursive --files-from -0 --follow-links
        --porcelain --check'
    shopt -s extglob

    case $prev in
        --dialect)
            COMPREPLY=($(compgen -W 'auto fpc delphi' -- "$cur"))
            return
            ;;
        -p | --project)
            _scrivlock_files 'dpr|lpr|lpi|lpk'
            return
            ;;
        --files-from)
            _scrivlock_files ''
            return
            ;;
        --lock-timeout | -h | --help | --version)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    local i command=
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            uncomment | recomment | status | check)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done
    case $command in
        '') COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
        status) _scrivlock_files 'dpr|lpr|lpi|lpk' ;;
        *) _scrivlock_files 'pas|pp|dpr|lpr|lpi|lpk' ;;
    esac
}
complete -F _scrivlock scrivlock
