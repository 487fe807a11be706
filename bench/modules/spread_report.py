#!/usr/bin/env python3
"""The modules' cost per sample side by side, from module_bench's JSON output.

    bench/modules/spread_report.py RESULT.json [RESULT.json ...]

For each file, the BM_ModuleSpread* benchmarks (float and double, 32 and 512
frames): each module's nanoseconds per sample and the spread, the slowest module
over the fastest (lv2_metered, the LV2 module with its meters connected, is shown
but outside the spread). With repetitions, the medians' row. A report, not a
check: bench/compare.sh prints it for both commits.
"""
import json
import sys

ORDER = ["vst2", "vst3", "lv2", "clap", "lv2_metered"]


def rows(path):
    with open(path) as f:
        benchmarks = json.load(f).get("benchmarks", [])
    spread = [b for b in benchmarks if b["name"].startswith("BM_ModuleSpread")]
    medians = [b for b in spread if b.get("aggregate_name") == "median"]
    chosen = medians or [b for b in spread if b.get("run_type", "iteration") == "iteration"]
    # Float before double, then by block size (the runs may come interleaved).
    chosen.sort(key=lambda b: ("Double" in b["name"], int(b.get("run_name", b["name"]).split("/")[1])))
    for b in chosen:
        name = b.get("run_name", b["name"]).replace("BM_ModuleSpread", "")
        modules = {k[len("ns_per_sample_"):]: v for k, v in b.items() if k.startswith("ns_per_sample_")}
        cells = "  ".join(f"{m} {modules[m]:6.3f}" for m in ORDER if m in modules)
        yield f"  {name:<11} {cells}  ns/sample  spread {b.get('spread_max_over_min', float('nan')):.3f}"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for path in sys.argv[1:]:
        print(path)
        found = False
        for row in rows(path):
            print(row)
            found = True
        if not found:
            print("  (no BM_ModuleSpread results)")


if __name__ == "__main__":
    main()
