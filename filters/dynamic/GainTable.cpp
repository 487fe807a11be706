#include "filters/dynamic/GainTable.h"
#include "filters/dynamic/RebuildWorker.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace Quor
{
  bool GainTableKey::operator==(const GainTableKey& other) const
  {
    // Settings compare by their bits: the table is a function of exactly these values.
    return curve == other.curve && size == other.size && precision == other.precision &&
      settings.size() == other.settings.size() &&
      (settings.empty() || std::memcmp(settings.data(), other.settings.data(), settings.size() * sizeof(double)) == 0);
  }

  namespace
  {
    struct Cache
    {
      std::mutex mutex;
      std::vector<std::pair<GainTableKey, std::weak_ptr<const GainTable>>> entries;
    };

    // Outlives every curve, as the worker does: freed with the module's statics only
    // when no curve is left (a module unloaded after its last instance).
    struct CacheHolder
    {
      Cache* const cache = new Cache;
      ~CacheHolder()
      {
        if(!RebuildWorker::has_clients())
        {
          delete cache;
        }
      }
    };

    Cache& cache()
    {
      static CacheHolder holder;
      return *holder.cache;
    }
  }

  namespace GainTableCache
  {
    std::shared_ptr<const GainTable> find(const GainTableKey& key)
    {
      Cache& c = cache();
      std::lock_guard<std::mutex> lock(c.mutex);
      for(const auto& entry : c.entries)
      {
        if(entry.first == key)
        {
          return entry.second.lock();
        }
      }
      return nullptr;
    }

    std::shared_ptr<const GainTable> insert(const GainTableKey& key, std::shared_ptr<const GainTable> table)
    {
      Cache& c = cache();
      std::lock_guard<std::mutex> lock(c.mutex);
      c.entries.erase(std::remove_if(c.entries.begin(), c.entries.end(),
                        [](const auto& entry) { return entry.second.expired(); }),
        c.entries.end());
      for(const auto& entry : c.entries)
      {
        if(entry.first == key)
        {
          return entry.second.lock();
        }
      }
      c.entries.emplace_back(key, table);
      return table;
    }
  }
}
