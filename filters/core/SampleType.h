#ifndef QUOR_CORE_SAMPLETYPE_H
#define QUOR_CORE_SAMPLETYPE_H

#include <cstdint>

namespace Quor
{
  /// Codes returned by BaseFilter::sample_type(); filters of equal code can share arrays.
  namespace SampleType
  {
    constexpr std::int32_t Int16 = 0;
    constexpr std::int32_t Int32 = 1;
    constexpr std::int32_t Int64 = 2;
    constexpr std::int32_t Float = 3;
    constexpr std::int32_t Double = 4;
  }

  /// Code of a sample type; -1 for a type without one.
  template<typename T> constexpr std::int32_t sample_type_code() { return -1; }
  template<> constexpr std::int32_t sample_type_code<std::int16_t>() { return SampleType::Int16; }
  template<> constexpr std::int32_t sample_type_code<std::int32_t>() { return SampleType::Int32; }
  template<> constexpr std::int32_t sample_type_code<std::int64_t>() { return SampleType::Int64; }
  template<> constexpr std::int32_t sample_type_code<float>() { return SampleType::Float; }
  template<> constexpr std::int32_t sample_type_code<double>() { return SampleType::Double; }
}

#endif
