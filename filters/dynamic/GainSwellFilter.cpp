/*
 * Evaluates a soft-knee gain curve whose results the base class tabulates. The setter stores
 * softness and requests a rebuild; table building and, meanwhile, processing both read the atomic
 * settings through gain_at. Construction builds the first table unless deferred.
 */
#include "filters/dynamic/GainSwellFilter.h"

#include <cmath>
#include <stdexcept>

namespace Quor
{
  template<typename DataType_>
  GainSwellFilter<DataType_>::GainSwellFilter(std::int32_t channel_count, std::uint64_t table_size, std::uint64_t table_precision)
    : GainFilter<DataType_>(channel_count, table_size, table_precision)
  {
    // Runs here because gain_at is still pure virtual during the base constructor.
    this->rebuild_table();
  }

  template<typename DataType_>
  GainSwellFilter<DataType_>::GainSwellFilter(std::int32_t channel_count, std::uint64_t table_size, std::uint64_t table_precision, DeferredTable)
    : GainFilter<DataType_>(channel_count, table_size, table_precision)
  {
  }

  template<typename DataType_>
  bool GainSwellFilter<DataType_>::shared_table_settings(std::vector<double>& settings) const
  {
    // Every setting gain_at reads must be listed, or differing curves would share one table.
    settings = {this->ratio.load(), softness.load()};
    return true;
  }

  template<typename DataType_>
  GainSwellFilter<DataType_>::~GainSwellFilter()
  {
    // Waiting in the base destructor would be too late: softness and this gain_at are gone by
    // then.
    this->wait_for_rebuild();
  }

  template<typename DataType_>
  void GainSwellFilter<DataType_>::set_softness(double new_softness)
  {
    // Negated so that a NaN is refused too.
    if(!(new_softness > 0))
    {
      throw std::out_of_range("Softness factor must be strictly positive value");
    }
    if(this->unchanged(softness.load(), new_softness))
    {
      return;
    }
    softness.store(new_softness);
    this->request_rebuild();
  }

  template<typename DataType_>
  double GainSwellFilter<DataType_>::gain_at(double level) const
  {
    // Levels a rounding error below 0 reach here during a rebuild; unity matches the
    // table's entry 0, which such levels read otherwise.
    if(level == 0 || level < 0)
    {
      return 1.0;
    }
    const double decibels = std::log10(level) * 10;
    const double knee = std::sqrt(decibels * decibels + softness.load());
    // With ratio 1 and tiny softness, level 10 gives (10 + 10) / -40 = -0.5, a gain of about
    // 0.316; level 0.1 gives about 0, so unity.
    const double exponent = ((knee + decibels) / -40) * this->ratio.load();
    return std::pow(10.0, exponent);
  }

  template class GainSwellFilter<double>;
}
