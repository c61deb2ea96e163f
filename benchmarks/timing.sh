# Sourced by the benchmark scripts: the wall time of one command and the
# median of a column of numbers.

elapsed() {  # wall time of one command, in microseconds
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  echo $(( ${end/./} - ${start/./} ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
