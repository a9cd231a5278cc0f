#!/bin/bash
# Puts a downloaded KELO in the place of the installed one and starts it.
#
#   CopyAndRun.sh NEW_APPLICATION INSTALLED_APPLICATION LAUNCH_ARGUMENT PROCESS_ID TEMPORARY_NAME UNPACKED_FOLDER
#
# NEW_APPLICATION        the application folder of the update, unpacked (it holds the program VantryDesktop)
# INSTALLED_APPLICATION  the application folder to replace: it carries the file "kelo-application", whose
#                        first line names the application and whose other lines name the entries the
#                        application installed there; it must hold the program and nothing else
#                        (a marker of an older version names no entries: the known ones stand for them)
# LAUNCH_ARGUMENT        the one argument the new program is started with ("keloLaunchArgs:updated...")
# PROCESS_ID             the KELO that started this script: nothing is replaced before it has ended
# TEMPORARY_NAME         the name of the copy made beside INSTALLED_APPLICATION before the swap
# UNPACKED_FOLDER        where the update was unpacked; removed at the end, unless the script ends (a signal) while
#                        its journal, which names the started file in it, is there (its file "owners", when there
#                        is one, gets this script's process id: a start removes the folder once none of the
#                        processes it names runs, after it has mended the update)
#
# The old application stays until the new one has shown that it starts: the new program is started with
# KELO_UPDATE_STARTED_FILE naming a file that it writes once its first window is up. When it exits first, or
# does not write it in time, the old folder is put back and started with "keloLaunchArgs:updateFailed" in
# place of "keloLaunchArgs:updated" (the web-launch pairs kept): it checks for the update again, so that a
# required update is never gone around. So is it when a step fails before the new application is in place:
# the user is never left without a working KELO. Why the update failed goes with it as a second argument,
# "keloUpdateFailure:REASON:INSTALLED_APPLICATION", which the old version tells the user before anything else
# (update/UpdateFailure.h names the reasons); a version that does not know it only sees "updateFailed". When the
# old version cannot be put back, "keloUpdateAside:NAME" follows: the name the new one was to go aside under.
#
# The two folders change places in one step where the system allows it (renameat2's exchange), so that the
# installed path always holds a whole application. While the script runs, ".NAME.updating" beside the
# installed folder is its journal: a heading of its own, its process id, the phase (copying, trial while the new version has not
# shown that it starts, restoring, proven), the names it uses beside the installed folder and the started
# file. A start that finds it with the script gone mends what was left: a version still on trial gives way
# to the previous one, which comes back (update/UpdateInstaller's mendInterruptedUpdate).
#
# Beside the installed folder nothing is removed that is not an application folder (a real folder carrying
# the marker): a folder of the user's that bears one of the names the script uses stays, and the script takes
# another name. The journal's name cannot change (a start looks for it there): a file there that is not a
# journal of the updater's is the user's, and the update is refused, naming it, with nothing replaced.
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
marker=kelo-application
application_name="KELO Dedezeraz"
# How long the new program has to show its first window.
start_seconds=${KELO_UPDATE_START_SECONDS:-90}

remove_unpacked() {
  # While this script's journal is there, the started file in the folder is part of what it says: a start that
  # mends the update reads it (the new version had started), and removes the folder once none of its owners
  # runs. A signal that ends the script (SIGTERM from a log-out, SIGHUP) runs this too.
  if [[ -n ${journal:-} && -f $journal && ! -L $journal ]] && [[ $(journal_pid "$journal") == "$$" ]]; then
    return
  fi
  [[ -n $unpacked_folder && $unpacked_folder != / ]] && rm -rf -- "$unpacked_folder"
}
# Set before anything is checked: a refused argument must not leave the unpacked update behind.
trap remove_unpacked EXIT
# A step (a copy, a removal, a rename, a pause) runs as a child this script waits for, so that a signal that ends
# the script ends the step too, and waits for it, before the script is gone: a copy or a removal must not go on
# behind a start that mends what the script left. (A signal's trap runs at once during a wait, and a signal that
# ends a shell waiting for a command in the foreground can leave it waiting for that command's end.) The new
# version goes on: it is the application now, in a session of its own.
step() {
  local status=0
  "$@" &
  wait "$!" || status=$?
  return "$status"
}
new_process=
on_signal() {
  trap '' HUP INT QUIT TERM
  local child
  for child in $(jobs -p); do
    [[ $child == "$new_process" ]] && continue
    kill -TERM "$child" 2>/dev/null && wait "$child" 2>/dev/null
  done
  exit $((128 + $1))
}
trap 'on_signal 1' HUP
trap 'on_signal 2' INT
trap 'on_signal 3' QUIT
trap 'on_signal 15' TERM
# The folder is this script's too while it runs: a start that finds all its owners gone (this one killed)
# removes it, and one that finds this script running leaves it alone.
owners=$unpacked_folder/owners
if [[ -n $unpacked_folder && -f $owners && ! -L $owners ]]; then
  echo $$ >>"$owners"
fi

[[ $process_id =~ ^[0-9]+$ ]] || fail_usage "not a process id: $process_id"
[[ -n $temporary_name && $temporary_name != */* && $temporary_name != . && $temporary_name != .. ]] \
  || fail_usage "not a plain name: $temporary_name"
[[ -n $installed && $installed == /* ]] || fail_usage "not an absolute path: $installed"
[[ $start_seconds =~ ^[0-9]+$ ]] || start_seconds=90

log() { echo "CopyAndRun.sh: $*" >&2; }

# The old version, started again after a failure with why ($1): not as the updated one, which skips the
# update check. In a session of its own: it outlives this script and whatever terminal started the old one.
# From the folder $2 when it is not back at the installed path; then $3 is the name beside it that the new
# version was to go aside under, which the old one names in the command that puts it back by hand.
start_old() {
  local aside=()
  [[ -n ${3:-} ]] && aside=("keloUpdateAside:$3")
  cd / || true
  # setsid forks and returns at once; the shell in the new session turns into the program, so nothing of this
  # script waits as its parent, and how the program ends later is its own. Only a start that fails comes back
  # to that shell (execfail), and the log is then all that tells why.
  env --default-signal=INT,QUIT setsid -f /bin/bash -c 'shopt -s execfail
reason=$1
shift
exec "$@"
echo "CopyAndRun.sh: could not start $1 (update failure $reason)" >&2
exit 127' CopyAndRun.sh "$1" "${2:-$installed}/$program" \
    "keloLaunchArgs:updateFailed${launch_argument#keloLaunchArgs:updated}" "keloUpdateFailure:$1:$installed" \
    ${aside[@]+"${aside[@]}"} </dev/null
}

trimmed() {
  local text=${1%$'\r'}
  text=${text#"${text%%[![:space:]]*}"}
  printf '%s' "${text%"${text##*[![:space:]]}"}"
}

# Whether $1 is an application folder: a real folder carrying the marker, a real file whose first line names
# the application.
is_application_folder() {
  local line=
  [[ -d $1 && ! -L $1 && -f $1/$marker && ! -L $1/$marker ]] || return 1
  IFS= read -r line <"$1/$marker" || [[ -n $line ]] || return 1
  line=$(trimmed "$line")
  [[ $line == "$application_name" || $line == "$application_name "* ]]
}

# Sets foreign to the entries of folder $1 that its marker does not name; a marker that names none (an older
# version's) stands for the application's known entries.
find_foreign_entries() {
  local folder=$1 line path name known listed=() restore_globs
  foreign=()
  {
    IFS= read -r line
    while IFS= read -r line || [[ -n $line ]]; do
      line=$(trimmed "$line")
      [[ -n $line ]] && listed+=("$line")
    done
  } <"$folder/$marker"
  restore_globs=$(shopt -p nullglob dotglob)
  shopt -s nullglob dotglob
  for path in "$folder"/*; do
    name=${path##*/}
    known=0
    if ((${#listed[@]} > 0)); then
      for line in "${listed[@]}"; do
        [[ $line == "$name" ]] && known=1 && break
      done
    else
      case $name in
        "$program" | "$marker" | libVantryClient.so* | libKeloGateway.so* | libmoviraapi.so*) known=1 ;;
      esac
    fi
    ((known)) || foreign+=("$name")
  done
  eval "$restore_globs"
}

# Removes folder $1 when it is an application folder that holds nothing its marker does not name: a file of
# the user's that reached it after the check above (during the copy, or during the start check) stays, and the
# folder with it. Fails when the folder stays. The marker goes last: a removal cut short leaves a folder that
# still says it is the application's (or an empty one), which a start then removes.
remove_application_folder() {
  local entries=() path restore_globs
  is_application_folder "$1" || return 1
  find_foreign_entries "$1"
  if ((${#foreign[@]} > 0)); then
    log "keeping $1, which holds files that are not KELO's (${foreign[*]})"
    return 1
  fi
  restore_globs=$(shopt -p nullglob dotglob)
  shopt -s nullglob dotglob
  for path in "$1"/*; do
    [[ $path == "$1/$marker" ]] || entries+=("$path")
  done
  eval "$restore_globs"
  if ((${#entries[@]} > 0)); then
    step rm -rf -- "${entries[@]}" || return 1
  fi
  step rm -f -- "$1/$marker" && step rmdir -- "$1"
}

# Frees the path $1 beside the installed folder for the script's use and sets freed to the path to use: what is
# there is removed only when it is an application folder, else the path with this script's id is used. Not in a
# command substitution: a removal there would run on in its subshell after a signal had ended the script.
freed=
free_path() {
  local path
  freed=
  for path in "$1" "$1.$$"; do
    # An installed folder that bears the temporary name is the application, never a leftover.
    [[ $path == "$installed" ]] && continue
    if [[ -e $path || -L $path ]]; then
      remove_application_folder "$path"
    fi
    if [[ ! -e $path && ! -L $path ]]; then
      freed=$path
      return 0
    fi
    log "keeping $path, which is not an application folder (or cannot be removed)"
  done
  return 1
}

# The old process must be gone before its folder moves.
for ((i = 0; i < 3000; i++)); do
  kill -0 "$process_id" 2>/dev/null || break
  step sleep 0.1
done
if kill -0 "$process_id" 2>/dev/null; then
  # It still runs: a start now would only hand itself over to it.
  log "process $process_id did not end; nothing was replaced"
  exit 1
fi

# The journal holds one name a line: a name with a line break would read as other lines there.
if [[ $installed == *$'\n'* || $temporary_name == *$'\n'* ]]; then
  log "the installed folder's path holds a line break; nothing was replaced"
  start_old folderName
  exit 1
fi

if [[ ! -d $new_application || -L $new_application || ! -x $new_application/$program ]]; then
  log "no application at $new_application; the installed one stays"
  start_old unpacked
  exit 1
fi

# Only the application's own folder is replaced, never one that merely holds the program among other files:
# the whole folder goes aside, so that anything in it the application did not put there would go with it.
if ! is_application_folder "$installed"; then
  log "$installed is not a KELO application folder (no $marker naming it); nothing was replaced"
  start_old notApplicationFolder
  exit 1
fi
if [[ ! -f $installed/$program || -L $installed/$program || ! -x $installed/$program ]]; then
  log "$installed holds no program $program, only the marker; nothing was replaced"
  exit 1
fi
find_foreign_entries "$installed"
if ((${#foreign[@]} > 0)); then
  log "$installed holds files that are not KELO's (${foreign[*]}); nothing was replaced"
  start_old foreignEntries
  exit 1
fi

parent=$(dirname -- "$installed")
base=$(basename -- "$installed")
staged=$parent/$temporary_name
journal=$parent/.$base.updating
started_file=$unpacked_folder/started

# Two folders change places at once: renameat2 with RENAME_EXCHANGE, through mv where it offers it, else
# through perl's syscall (part of every Debian system) with the call's number on this machine.
exchange() {
  if mv --help 2>/dev/null | grep -q -- '--exchange'; then
    step mv --exchange -T -- "$1" "$2" 2>/dev/null && return 0
  fi
  local number=
  case $(uname -m) in
    x86_64) number=316 ;;
    aarch64 | riscv64 | loongarch64) number=276 ;;
    i?86) number=353 ;;
    arm*) number=382 ;;
  esac
  [[ -n $number ]] && command -v perl >/dev/null || return 1
  step perl -e 'exit(syscall($ARGV[0], -100, $ARGV[1], -100, $ARGV[2], 2) == 0 ? 0 : 1)' \
    "$number" "$1" "$2" 2>/dev/null
}
# Puts folder $1 at the installed path and leaves the one there under the name $2.
swap_in() {
  if [[ -e $installed ]] && exchange "$1" "$installed"; then
    step mv -T -- "$1" "$2" && return 0
    # Cannot happen in a folder we may write; the swap stands, the other folder keeps the first name.
    return 0
  fi
  # Without an exchange: two renames, the installed path empty between them.
  if [[ -e $installed || -L $installed ]]; then
    step mv -T -- "$installed" "$2" || return 1
  fi
  if ! step mv -T -- "$1" "$installed"; then
    step mv -T -- "$2" "$installed"
    return 1
  fi
}

previous=
failed=
# The copy's device and inode: a rename keeps them, so a start that finds the script gone tells the new
# version from the old whatever names an exchange left them under.
new_identity=
# The journal's first line: no file of the user's starts so (the "1" is the format).
journal_heading="kelo-update-journal 1"
# Whether $1 is a journal of the updater's: a real file under the heading, of "key value" lines (left by an
# updater that stopped, which a start did not mend). An older updater's journal (its process id first, no
# heading) counts only when it holds the lines that one always wrote: a file that merely starts with a
# number is the user's. Anything else there is the user's.
is_journal() {
  local line first=1 heading=0 keys=" "
  [[ -f $1 && ! -L $1 ]] || return 1
  (($(stat -c %s -- "$1" 2>/dev/null || echo 65537) <= 65536)) || return 1
  while IFS= read -r line || [[ -n $line ]]; do
    if ((first)); then
      if [[ $line == "$journal_heading" ]]; then
        heading=1
      else
        [[ $line =~ ^[0-9]+$ ]] || return 1
      fi
      first=0
    elif [[ -n $line ]]; then
      [[ $line =~ ^(pid|phase|staged|previous|failed|new|started)\  ]] || return 1
      keys+="${line%% *} "
    fi
  done <"$1"
  ((!first)) || return 1
  ((heading)) || [[ $keys == *" phase "* && $keys == *" staged "* && $keys == *" started "* ]]
}
# The process id the journal $1 names: its "pid" line, or an older journal's first line.
journal_pid() {
  local line first=1
  while IFS= read -r line; do
    if ((first)) && [[ $line =~ ^[0-9]+$ ]]; then
      printf '%s' "$line"
      return 0
    fi
    first=0
    [[ $line =~ ^pid\ ([0-9]+)$ ]] && printf '%s' "${BASH_REMATCH[1]}" && return 0
  done <"$1"
  return 1
}
# Written whole under a name no file had (mktemp) and renamed into place: a power loss leaves the old journal
# or the new one, and no file of the user's is written over.
write_journal() {
  local written
  written=$(mktemp -- "$journal.XXXXXX" 2>/dev/null) || return 1
  {
    echo "$journal_heading"
    echo "pid $$"
    echo "phase $1"
    echo "staged ${staged##*/}"
    [[ -n $previous ]] && echo "previous ${previous##*/}"
    [[ -n $failed ]] && echo "failed ${failed##*/}"
    [[ -n $new_identity ]] && echo "new $new_identity"
    echo "started $started_file"
  } >"$written" 2>/dev/null && step mv -f -T -- "$written" "$journal" 2>/dev/null
  step rm -f -- "$written"
}
# Removes the journal, when it is still this script's.
finish() {
  [[ -f $journal && ! -L $journal ]] && [[ $(journal_pid "$journal") == "$$" ]] && step rm -f -- "$journal"
}

if [[ -e $journal || -L $journal ]] && ! is_journal "$journal"; then
  log "$journal is not the updater's journal (a file of the user's?); nothing was replaced"
  start_old journal
  exit 1
fi

# A leftover of an earlier attempt is removed when it is an application folder; another is never copied
# into (its files would become the application's) nor removed: the copy then takes a name of its own. cp and
# mv with -T never put the new application inside a folder that is there already.
if ! { free_path "$staged" && staged=$freed && free_path "$parent/.$base.previous" && previous=$freed \
  && free_path "$parent/.$base.failed" && failed=$freed; }; then
  log "no free name beside $installed; the installed application stays"
  start_old names
  exit 1
fi
# Without a journal that tells the phase, a start after a crash would take the versions for others (a journal
# still saying "copying" after the swap has the old version removed): nothing is replaced without it.
if ! write_journal copying; then
  finish
  log "could not write the journal $journal; nothing was replaced"
  start_old journalWrite
  exit 1
fi
# The marker first: a copy cut short leaves a folder that says it is the application's, which a start removes.
if ! mkdir -- "$staged" || ! step cp -a -- "$new_application/$marker" "$staged/" \
  || ! step cp -a -T -- "$new_application" "$staged"; then
  step rm -rf -- "$staged"
  finish
  log "could not copy the update to $staged; the installed application stays"
  start_old copy
  exit 1
fi
new_identity=$(stat -c '%d:%i' -- "$staged" 2>/dev/null) || new_identity=
# From here on a start that finds the script gone puts the previous version back, unless the new one started.
if ! write_journal trial; then
  step rm -rf -- "$staged"
  finish
  log "could not write the journal $journal; nothing was replaced"
  start_old journalWrite
  exit 1
fi
if ! swap_in "$staged" "$previous"; then
  step rm -rf -- "$staged"
  finish
  log "could not put the update in place; the installed application stays"
  start_old swap
  exit 1
fi
if [[ ! -e $previous ]]; then
  previous=$staged
  write_journal trial
fi

# The new program proves that it starts: it writes the started file once its first window is up.
step rm -f -- "$started_file"
cd / || true
# Ctrl-C and Ctrl-\ stay quits for it: a command this script runs in the background would have them ignored.
KELO_UPDATE_STARTED_FILE=$started_file env --default-signal=INT,QUIT setsid "$installed/$program" \
  "$launch_argument" </dev/null &
new_process=$!
outcome=timeout
for ((i = 0; i < start_seconds * 10; i++)); do
  if [[ -e $started_file ]]; then
    outcome=started
    break
  fi
  if ! kill -0 "$new_process" 2>/dev/null; then
    wait "$new_process" 2>/dev/null
    [[ -e $started_file ]] && outcome=started || outcome=exited
    break
  fi
  step sleep 0.1
done

if [[ $outcome == started ]]; then
  write_journal proven
  remove_application_folder "$previous"
  finish
  log "installed the update in $installed"
  exit 0
fi

if [[ $outcome == timeout ]]; then
  reason=startTimeout
  log "the new version did not start within $start_seconds seconds"
  # It runs in a session of its own, whose process group has its id.
  kill -TERM -- "-$new_process" 2>/dev/null
  for ((i = 0; i < 50; i++)); do
    kill -0 "$new_process" 2>/dev/null || break
    step sleep 0.1
  done
  kill -KILL -- "-$new_process" 2>/dev/null
  # Gone before its folder moves.
  wait "$new_process" 2>/dev/null
else
  reason=startEnded
  log "the new version ended before it started"
fi
# Two renames, not an exchange: a start that finds the script gone then knows the folders by their names
# alone (the old version at the installed path or still at the previous one's, never the other way round).
# When the old version cannot be put back, it starts where it is, and tells how to put it back by hand.
write_journal restoring
if ! step mv -T -- "$installed" "$failed"; then
  finish
  log "could not put the old version back; the new one stays in $installed"
  start_old restore "$previous" "${failed##*/}"
  exit 1
fi
if ! step mv -T -- "$previous" "$installed"; then
  step mv -T -- "$failed" "$installed"
  finish
  log "could not put the old version back; the new one stays in $installed"
  start_old restore "$previous" "${failed##*/}"
  exit 1
fi
remove_application_folder "$failed"
finish
log "the old version is back in $installed"
start_old "$reason"
exit 1
