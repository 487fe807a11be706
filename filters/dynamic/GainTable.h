#ifndef QUOR_DYNAMIC_GAINTABLE_H
#define QUOR_DYNAMIC_GAINTABLE_H

#include <cstdint>
#include <memory>
#include <typeindex>
#include <vector>

namespace Quor
{
  /// A gain curve sampled at the scaled levels k / precision. Immutable once built, so
  /// that curves with the same settings can share one.
  struct GainTable
  {
    explicit GainTable(std::uint64_t size) : entries(static_cast<std::size_t>(size)) {}
    std::vector<double> entries;
  };

  /// What a table is built from: the curve's class, the table's shape and every
  /// setting the curve reads.
  struct GainTableKey
  {
    std::type_index curve;
    std::uint64_t size;
    std::uint64_t precision;
    std::vector<double> settings;

    bool operator==(const GainTableKey& other) const;
  };

  /// The tables of the process, found by what they were built from. Holds them only
  /// while some curve does. Not on the audio thread (takes a lock, allocates).
  namespace GainTableCache
  {
    std::shared_ptr<const GainTable> find(const GainTableKey& key);
    /// Records `table` for `key`; answers the table already recorded for it, if any.
    std::shared_ptr<const GainTable> insert(const GainTableKey& key, std::shared_ptr<const GainTable> table);
  }
}

#endif
