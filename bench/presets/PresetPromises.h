#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "bench/presets/OnsetLevels.h"

// What each factory preset of the shapers promises by its name, on drums: which of
// the attack and the tail (OnsetLevels.h) it moves, which way, and which way the
// crest factor goes. The preset measurement program checks the promises on
// recorded loops, the suite on a synthetic one. Header-only.
namespace preset_promises {

enum Move { kDown = -1, kSame = 0, kUp = 1 };

struct Promise {
  const char* preset;
  Move attack, tail, crest;
};

inline constexpr Promise kPromises[] = {
    {"Neutral", kSame, kSame, kSame},
    {"More Attack", kUp, kSame, kUp},
    {"Softer Attack", kDown, kSame, kDown},
    {"More Body", kSame, kUp, kDown},
    {"Tighter", kSame, kDown, kUp},
};

// The named part moves by at least this, and by at least this more than the other
// part (what a listener hears as the balance of attack and body changing); the crest
// factor moves by at least kMovedCrestDb.
inline constexpr double kMovedDb = 1.0;
inline constexpr double kMovedCrestDb = 0.3;
// Neutral moves nothing by more than this.
inline constexpr double kNeutralDb = 1e-9;
// Clean: the other part stays within this of where it was. The split's Threshold is
// a level, so a loud recording's tails start counting as transient below some
// Threshold, and then "More Attack" lifts them too: clean holds over a band of input
// levels, which bench/presets measures.
inline constexpr double kCleanTailDb = 0.5;
inline constexpr double kCleanAttackDb = 1.0;

inline const Promise* PromiseOf(const char* preset) {
  for (const Promise& promise : kPromises) {
    if (std::strcmp(promise.preset, preset) == 0) return &promise;
  }
  return nullptr;
}

struct Change {
  double attack_db, tail_db, crest_db;
};
inline Change ChangeOf(const onset_levels::Levels& neutral, const onset_levels::Levels& shaped) {
  return {shaped.attack_db - neutral.attack_db, shaped.tail_db - neutral.tail_db, shaped.crest_db - neutral.crest_db};
}

// "" when the change keeps the promise, else what it breaks.
inline std::string Broken(const Promise& promise, const Change& change) {
  std::string broken;
  const auto fail = [&](const std::string& what) { broken += (broken.empty() ? "" : ", ") + what; };
  if (promise.attack == kSame && promise.tail == kSame) {
    if (std::fabs(change.attack_db) > kNeutralDb || std::fabs(change.tail_db) > kNeutralDb ||
        std::fabs(change.crest_db) > kNeutralDb) {
      fail("changes the sound");
    }
    return broken;
  }
  const bool on_attack = promise.attack != kSame;
  const Move move = on_attack ? promise.attack : promise.tail;
  const double named = on_attack ? change.attack_db : change.tail_db;
  const double other = on_attack ? change.tail_db : change.attack_db;
  const char* named_part = on_attack ? "attack" : "tail";
  const char* direction = move == kUp ? "up" : "down";
  if (move * named < kMovedDb) fail(std::string(named_part) + " not " + direction);
  if (move * (named - other) < kMovedDb) fail(std::string(named_part) + " not " + direction + " against the rest");
  if (promise.crest * change.crest_db < kMovedCrestDb) fail(std::string("crest not ") + (promise.crest == kUp ? "up" : "down"));
  return broken;
}

// Whether the part the preset does not name stayed put.
inline bool Clean(const Promise& promise, const Change& change) {
  if (promise.attack != kSame) return std::fabs(change.tail_db) <= kCleanTailDb;
  if (promise.tail != kSame) return std::fabs(change.attack_db) <= kCleanAttackDb;
  return true;
}

}  // namespace preset_promises
