# What the test scripts that start programs and wait for them share. A script sets `work`, a
# scratch folder whose *.log files are shown when the check fails, and sources this file.

# Says what went wrong, with the end of every log in the scratch folder, and ends the check.
fail() {
    echo "$(basename "$0" .sh): $*" >&2
    for log in "$work"/*.log; do
        [[ -s $log ]] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; } >&2
    done
    exit 1
}

# Polls a command for up to a given number of tries, a fifth of a second apart.
retry() {
    local tries=$1
    shift
    for ((i = 0; i < tries; i++)); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}
