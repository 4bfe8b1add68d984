# Stage timing for the build and test scripts (sourced, not run). `stage NAME COMMAND...` runs a
# command in the foreground; `stage_start NAME LOG COMMAND...` runs one in the background with
# its output in LOG, and `stage_wait NAME` waits for it and shows the end of LOG if it failed.
# What every stage took is printed when the script ends, whether it passed or not.

declare -a stage_lines=()
declare -A stage_pids=() stage_logs=() stage_begins=()
stages_begin=$SECONDS

stage_record() {  # NAME SECONDS STATUS
  stage_lines+=("$(printf '  %-34s %4d:%02d  %s' "$1" $(($2 / 60)) $(($2 % 60)) "$3")")
}

stage() {
  local name=$1 begin=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  stage_record "$name" $((SECONDS - begin)) "$([[ $status -eq 0 ]] && echo ok || echo "FAILED ($status)")"
  return $status
}

stage_start() {
  local name=$1 log=$2
  shift 2
  echo "== $name (in the background; its output goes to $log)"
  mkdir -p "$(dirname "$log")"
  stage_begins[$name]=$SECONDS
  stage_logs[$name]=$log
  # A process group of its own (job control on for this one job), so that the whole stage can
  # be ended at once. Not a session of its own: the kernel's autogroups would then share the CPU
  # between the sessions evenly, whatever their nice values.
  set -m
  "$@" >"$log" 2>&1 &
  stage_pids[$name]=$!
  set +m
}

stage_wait() {
  local name=$1 status=0
  wait "${stage_pids[$name]}" || status=$?
  stage_record "$name" $((SECONDS - stage_begins[$name])) \
    "$([[ $status -eq 0 ]] && echo ok || echo "FAILED ($status)")"
  if [[ $status -ne 0 ]]; then
    echo "== $name failed; the end of ${stage_logs[$name]}:" >&2
    tail -n 120 "${stage_logs[$name]}" >&2
  fi
  unset "stage_pids[$name]"
  return $status
}

stages_report() {
  local status=$?
  # A stage still running in the background when the script stops is ended with it.
  local name
  for name in "${!stage_pids[@]}"; do
    kill -- "-${stage_pids[$name]}" 2>/dev/null || kill "${stage_pids[$name]}" 2>/dev/null || true
    stage_record "$name" $((SECONDS - stage_begins[$name])) "stopped"
  done
  echo
  echo "Stage times (wall clock, minutes:seconds; background stages overlap the others):"
  printf '%s\n' "${stage_lines[@]}"
  printf '  %-34s %4d:%02d  %s\n' "whole run" $(((SECONDS - stages_begin) / 60)) \
    $(((SECONDS - stages_begin) % 60)) "$([[ $status -eq 0 ]] && echo ok || echo FAILED)"
  return $status
}
