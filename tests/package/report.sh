# shellcheck shell=bash
# The package checks' verdicts, sourced by check-deb.sh and check-zip.sh:
#   pass WHAT; fail WHAT [DETAILS]; skip WHAT WHY; summary LABEL (returns 1 if any failed)
# A skipped check is one whose part is not built yet: it is listed again, loudly,
# in the summary, and never counts as passed.
passed=0
failed=0
skipped=()

pass() { echo "ok      $1"; passed=$((passed + 1)); }

fail() {
  echo "FAILED  $1"
  failed=$((failed + 1))
  if [[ -n ${2:-} ]]; then
    while IFS= read -r line; do echo "        $line"; done <<<"$2"
  fi
}

skip() {
  echo "SKIPPED $1 -- $2"
  skipped+=("$1 ($2)")
}

summary() {
  echo "$1: $passed passed, $failed failed, ${#skipped[@]} skipped"
  if ((${#skipped[@]})); then
    echo "!! SKIPPED, not checked: a part this build does not make yet"
    printf '!!   %s\n' "${skipped[@]}"
  fi
  ((failed == 0))
}
