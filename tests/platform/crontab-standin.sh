#!/bin/sh
# Stand-in for the crontab program: records every call's arguments (one line
# per call), keeps what "-" receives on standard input as the table
# "table" beside it, and serves that table to "-l". A file "unreadable" makes -l fail.
# A file "hang" makes every call hang, its process id written to "hanging".
here=$(dirname "$0")
printf '%s\n' "$*" >> "$here/calls"
if [ -e "$here/hang" ]; then echo $$ > "$here/hanging.new" && mv "$here/hanging.new" "$here/hanging"; exec sleep 3600; fi
case "$1" in
  -l)
    if [ -e "$here/unreadable" ]; then echo "crontab: cannot read the table" >&2; exit 1; fi
    if [ ! -e "$here/table" ]; then echo "no crontab for tester" >&2; exit 1; fi
    cat "$here/table" ;;
  -)
    cat > "$here/table.new" && mv "$here/table.new" "$here/table" ;;
  *) exit 2 ;;
esac
