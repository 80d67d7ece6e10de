#!/usr/bin/env bash
# Starts the installed tidewarden in the background, detached from the terminal, after
# stopping the one already running from the same place.
# Usage: scripts/run-installed.sh PREFIX
set -euo pipefail

executable="$1/bin/tidewarden"
[ -x "$executable" ] || { echo "$executable is not installed" >&2; exit 1; }
installed=$(readlink -f "$executable")

# The user's processes named tidewarden that run the installed executable; the kernel
# marks an executable replaced by a new install as "(deleted)".
running_instances() {
    for pid in $(pgrep -u "$(id -u)" -x tidewarden || true); do
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
        [ "${exe% (deleted)}" = "$installed" ] && echo "$pid"
    done
    return 0
}

# Gone or a zombie: a parent that does not reap leaves the ended process behind.
has_ended() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    [ "${stat%% *}" = Z ]
}

for pid in $(running_instances); do
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
        has_ended "$pid" && break
        sleep 0.1
    done
    if ! has_ended "$pid"; then
        echo "Tide Warden (pid $pid) did not stop within 5 seconds" >&2
        exit 1
    fi
    echo "Stopped the running Tide Warden (pid $pid)."
done

# In a script the background job leads no process group, so setsid makes the new
# session in place and $! is the application's own pid.
setsid "$executable" </dev/null >/dev/null 2>&1 &
pid=$!
sleep 0.5
if has_ended "$pid"; then
    if wait "$pid"; then
        echo "Another Tide Warden runs in this session (not $executable); stop that one first." >&2
    else
        echo "Tide Warden did not start; run $executable in a terminal to see why." >&2
    fi
    exit 1
fi
echo "Tide Warden is running (pid $pid). Stop it with \"Quit Tide Warden\" in its tray menu or: kill $pid"
