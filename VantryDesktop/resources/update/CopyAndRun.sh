#!/bin/bash
# Puts a downloaded KELO in the place of the installed one and starts it.
#
#   CopyAndRun.sh NEW_APPLICATION INSTALLED_APPLICATION LAUNCH_ARGUMENT PROCESS_ID TEMPORARY_NAME UNPACKED_FOLDER
#
# NEW_APPLICATION        the application folder of the update, unpacked (it holds the program VantryDesktop)
# INSTALLED_APPLICATION  the application folder to replace
# LAUNCH_ARGUMENT        the one argument the new program is started with ("keloLaunchArgs:updated...")
# PROCESS_ID             the KELO that started this script: nothing is replaced before it has ended
# TEMPORARY_NAME         the name of the copy made beside INSTALLED_APPLICATION before the swap
# UNPACKED_FOLDER        where the update was unpacked; removed at the end, whatever happens
#
# When a step fails before the new application is in place, the installed one is left as it was and
# started again, so that the user is never left without a running KELO. It is started with
# "keloLaunchArgs:updateFailed" in place of "keloLaunchArgs:updated" (the web-launch pairs kept): it checks
# for the update again, so that a required update is never gone around.
set -u

fail_usage() {
  echo "CopyAndRun.sh: $*" >&2
  exit 2
}
[[ $# -eq 6 ]] || fail_usage "six arguments expected, $# given"
new_application=$1
installed=$2
launch_argument=$3
process_id=$4
temporary_name=$5
unpacked_folder=$6
program=VantryDesktop

[[ $process_id =~ ^[0-9]+$ ]] || fail_usage "not a process id: $process_id"
[[ -n $temporary_name && $temporary_name != */* && $temporary_name != . && $temporary_name != .. ]] \
  || fail_usage "not a plain name: $temporary_name"
[[ -n $installed && $installed == /* ]] || fail_usage "not an absolute path: $installed"

log() { echo "CopyAndRun.sh: $*" >&2; }

remove_unpacked() {
  [[ -n $unpacked_folder && $unpacked_folder != / ]] && rm -rf -- "$unpacked_folder"
}
trap remove_unpacked EXIT

start_installed() {
  cd / || true
  # In a session of its own: it outlives this script and whatever terminal started the old one.
  setsid "$installed/$program" "$1" </dev/null &
}
# The old version, started again after a failure: not as the updated one, which skips the update check.
start_old() {
  start_installed "keloLaunchArgs:updateFailed${launch_argument#keloLaunchArgs:updated}"
}

# The old process must be gone before its folder moves.
for ((i = 0; i < 3000; i++)); do
  kill -0 "$process_id" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$process_id" 2>/dev/null; then
  log "process $process_id did not end; nothing was replaced"
  exit 1
fi

if [[ ! -d $new_application || -L $new_application || ! -x $new_application/$program ]]; then
  log "no application at $new_application; the installed one stays"
  start_old
  exit 1
fi

parent=$(dirname -- "$installed")
staged=$parent/$temporary_name
aside=$parent/.$(basename -- "$installed").replaced-$$

rm -rf -- "$staged"
if ! cp -a -- "$new_application" "$staged"; then
  rm -rf -- "$staged"
  log "could not copy the update to $staged; the installed application stays"
  start_old
  exit 1
fi
if [[ -e $installed || -L $installed ]] && ! mv -- "$installed" "$aside"; then
  rm -rf -- "$staged"
  log "could not move $installed aside; it stays"
  start_old
  exit 1
fi
if ! mv -- "$staged" "$installed"; then
  [[ -e $aside ]] && mv -- "$aside" "$installed"
  rm -rf -- "$staged"
  log "could not put the update in place; the installed application stays"
  start_old
  exit 1
fi
rm -rf -- "$aside"
log "installed the update in $installed"
start_installed "$launch_argument"
exit 0
