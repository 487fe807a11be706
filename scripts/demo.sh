#!/usr/bin/env bash
# Installs the dependencies, builds the project and splits the bundled example
# (examples/drums-over-pad.wav, synthesised by tools/example-gen), then prints
# where the two stems and the plot are.
#   scripts/demo.sh            outputs go to build/demo-output/
#   BRINDLE_DEMO_OUT=DIR scripts/demo.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh

build=${BRINDLE_BUILD_ROOT:-$root/build}/demo
out=${BRINDLE_DEMO_OUT:-$root/build/demo-output}
# Everything but the tests and benchmarks, so that `cmake --install` of this
# tree has all it installs.
echo "== build: $build"
scripts/build.sh "$build" -DBRINDLE_BUILD_TESTS=OFF -DBRINDLE_BUILD_BENCH=OFF

echo "== split: examples/drums-over-pad.wav"
"$build/tools/brindle-split/brindle-split" examples/drums-over-pad.wav \
  -o "$out" --plot "$out/drums-over-pad.svg" --quiet

echo
echo "Input:           $root/examples/drums-over-pad.wav"
echo "Transient stem:  $out/drums-over-pad.transient.wav"
echo "Sustain stem:    $out/drums-over-pad.sustain.wav"
echo "Plot:            $out/drums-over-pad.svg"
echo "The tool:        $build/tools/brindle-split/brindle-split --help"
echo "Install it:      cmake --install $build --prefix PREFIX --component brindle-split --strip   (PREFIX/bin/brindle-split, its manual page and completion)"
