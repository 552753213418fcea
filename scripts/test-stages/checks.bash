# What the stage scripts that count their own checks share (sourced, from
# the tree's root): a temporary folder $work, removed on every way out, and
# `run NAME COMMAND...`, one check counted in $passed or $failed, printed
# with its output's last line, or its last 20 lines when it fails.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
run() {
  if "${@:2}" >"$work/out" 2>&1; then
    passed=$((passed + 1))
    echo "ok   $1$([ -s "$work/out" ] && echo ": $(tail -n 1 "$work/out")")"
  else
    failed=$((failed + 1))
    echo "FAIL $1:"
    tail -n 20 "$work/out"
  fi
}
