/*
 * Picks an instance's buffer size from the features the host passes. PieceFramesFromFeatures looks
 * up the URID map and the options by URI, maps the keys and types it compares against, scans the
 * options once and clamps the result. A missing feature or unusable value falls back to the
 * unannounced size.
 */
#include "host/lv2/Lv2BlockLength.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lv2 {

namespace {

const void* FeatureData(const LV2_Feature* const* features, const char* uri) {
  if (features == nullptr) return nullptr;
  for (const LV2_Feature* const* f = features; *f != nullptr; ++f) {
    // The first entry with this URI decides, even when its data is null.
    if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  }
  return nullptr;
}

// The option's whole-number value, or 0 when it is none (or not positive).
std::int64_t PositiveValue(const LV2_Options_Option& option, LV2_URID int_type, LV2_URID long_type) {
  if (option.value == nullptr) return 0;
  std::int64_t value = 0;
  // Type and size must both match before the copy, which needs no particular alignment of the
  // host's pointer.
  if (option.type == int_type && option.size == sizeof(std::int32_t)) {
    std::int32_t narrow = 0;
    std::memcpy(&narrow, option.value, sizeof narrow);
    value = narrow;
  } else if (option.type == long_type && option.size == sizeof(std::int64_t)) {
    std::memcpy(&value, option.value, sizeof value);
  }
  return std::max<std::int64_t>(value, 0);
}

}  // namespace

int PieceFramesFromFeatures(const LV2_Feature* const* features) noexcept {
  const auto* map = static_cast<const LV2_URID_Map*>(FeatureData(features, LV2_URID__map));
  const auto* options =
      static_cast<const LV2_Options_Option*>(FeatureData(features, LV2_OPTIONS__options));
  if (map == nullptr || map->map == nullptr || options == nullptr) return BlockLengths::kUnannounced;
  const LV2_URID max_key = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID nominal_key = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
  const LV2_URID int_type = map->map(map->handle, LV2_ATOM__Int);
  const LV2_URID long_type = map->map(map->handle, LV2_ATOM__Long);
  std::int64_t max = 0, nominal = 0;
  // The list ends with an option whose key and value are both zero.
  for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
    // A zero key that still has a value is skipped and does not end the list.
    if (o->context != LV2_OPTIONS_INSTANCE || o->key == 0) continue;
    // A repeated key replaces the earlier value, even with 0.
    if (o->key == max_key) max = PositiveValue(*o, int_type, long_type);
    if (o->key == nominal_key) nominal = PositiveValue(*o, int_type, long_type);
  }
  const std::int64_t announced = max > 0 ? max : nominal;
  if (announced <= 0) return BlockLengths::kUnannounced;
  // Clamped in 64 bits before narrowing, so a huge atom:Long cannot wrap: 16 gives 32, 512 stays,
  // 8192 gives 4096.
  return static_cast<int>(std::clamp<std::int64_t>(announced, BlockLengths::kLeast, BlockLengths::kMost));
}

}  // namespace lv2
