#!/usr/bin/env bash
# A newcomer's first session with brindle-split, end to end: a kit split with
# -r into a folder of stems, the JSON summary, stream inputs, an interrupted
# run, a killed run and the rerun that tidies after it.
#   newcomer-workflow.sh TOOL EXAMPLE.wav
set -euo pipefail
tool=$1
example=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/brindle-newcomer.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAILED: $*" >&2; exit 1; }
hidden() { find stems -name '.*' -type f | wc -l; }

# A kit: two drums, a sample of the user's named like a stem, a link back up.
mkdir -p kit/toms
cp "$example" kit/kick.wav
cp "$example" kit/toms/low.wav
cp "$example" kit/piano.sustain.wav
ln -s .. kit/up

"$tool" -r kit -o stems --json >summary.json 2>notes.txt || fail "the kit did not split: $(cat notes.txt)"
[[ $(grep -c '"ok":true' summary.json) == 3 ]] || fail "three summaries expected: $(head -c 600 summary.json)"
grep -q 'follows no link to a folder: "kit/up"' notes.txt || fail "the link was not named: $(cat notes.txt)"
for stem in kick.transient.wav kick.sustain.wav toms/low.sustain.wav piano.sustain.transient.wav; do
  [[ -s stems/$stem ]] || fail "no stems/$stem"
done

# Streams: a FLAC (which must be seeked) through a pipe and through <(...).
"$tool" "$example" -q --type flac -o flac
cat flac/*.sustain.flac | "$tool" - --name piped -q -o stems || fail "a piped FLAC"
"$tool" <(cat flac/*.transient.flac) -q -o streamed || fail "a FLAC through <(...)"
[[ -s stems/piped.sustain.flac && -n $(ls streamed/*.sustain.flac) ]] || fail "no stems of the streams"

# A long WAV stream (a recorder's: sizes unknown, ten minutes of silence),
# stopped with Ctrl-C.
endless() {
  printf 'RIFF\377\377\377\377WAVEfmt \020\0\0\0\003\0\001\0\104\254\0\0\020\261\002\0\004\0\040\0data\377\377\377\377'
  head -c 105840000 /dev/zero
}
# Job control: a background job of a script would otherwise start with SIGINT ignored.
set -m
stop_mid_way() {  # SIGNAL: starts an endless run, signals it once it writes, answers its status
  set +o pipefail
  endless | "$tool" - --name endless -o stems >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 500); do [[ $(hidden) -gt 0 ]] && break; sleep 0.01; done
  kill "-$1" "$pid"
  local status=0
  wait "$pid" || status=$?
  echo "$status"
}
status=$(stop_mid_way INT)
[[ $status == 130 ]] || fail "Ctrl-C: status $status, not 130"
[[ $(hidden) == 0 ]] || fail "Ctrl-C left temporaries"

# | head: the reader goes; the run ends by SIGPIPE, leaving nothing half written.
set +o pipefail
"$tool" --json "$example" kit/toms/low.wav -o piped-out | head -c 20 >/dev/null
set -o pipefail
[[ -z $(find piped-out -name '.*' -type f 2>/dev/null) ]] || fail "| head left temporaries"

# Killed outright: the temporaries stay, and the next run (a rerun of the kit)
# removes them, once they are old enough to be surely no live run's.
status=$(stop_mid_way KILL)
[[ $status == 137 ]] || fail "SIGKILL: status $status, not 137"
[[ $(hidden) -gt 0 ]] || fail "nothing was being written when killed"
find stems -name '.*' -type f -exec touch -d '1 minute ago' {} +
"$tool" -r kit -o stems --json >rerun.json 2>notes.txt || fail "the rerun failed: $(cat notes.txt)"
grep -q 'note: removed "stems/.endless' notes.txt || fail "the rerun said nothing of the temporaries: $(cat notes.txt)"
[[ $(hidden) == 0 ]] || fail "the rerun left the temporaries"
grep -q '"replaced":\["stems/kick.transient.wav"' rerun.json || fail "the rerun did not say what it replaced: $(cat rerun.json)"
echo "newcomer workflow: all well"
