# Reads a program's usage text (on stdin) into lines "NAME --option ...": one line per
# sub-command (an entry indented by two blanks, with its continuation lines), and first a line
# "-" with the options named before the first sub-command.
help_entries() {
    awk '
        function flush() { print name opts }
        BEGIN { name = "-" }
        /^  [a-z]/ { flush(); name = $1; opts = "" }
        {
            rest = $0
            while (match(rest, /--[a-z][a-z0-9-]*/)) {
                option = substr(rest, RSTART, RLENGTH)
                if (index(opts " ", " " option " ") == 0)
                    opts = opts " " option
                rest = substr(rest, RSTART + RLENGTH)
            }
        }
        END { flush() }'
}
