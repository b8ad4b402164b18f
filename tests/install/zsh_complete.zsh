# Types LINE and a Tab into an interactive zsh whose completion functions come
# from FPATH_DIR, in folder DIR, and prints the line as completed.
#   zsh -f zsh_complete.zsh FPATH_DIR DIR LINE
zmodload zsh/zpty
zpty z 'zsh -f -i'
zpty -w z "fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u; PS1='> '; cd ${(q)2}"
zpty -w -n z "$3"$'\t'
sleep 1
# Move to the line's start and print it, completed, between two markers.
zpty -w -n z $'\x01echo "<<" \x05 ">>"\n'
sleep 1
out=""
while zpty -r -t z chunk; do out+=$chunk; done
zpty -d z
print -r -- "$out" | tr -d '\r' | grep -a '^<< ' | tail -n 1 | sed -e 's/^<< *//' -e 's/ *>>$//'
