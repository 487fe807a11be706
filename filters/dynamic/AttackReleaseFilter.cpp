#include "filters/dynamic/AttackReleaseFilter.h"

#include <stdexcept>

namespace Quor
{
  template<typename DataType_>
  AttackReleaseFilter<DataType_>::AttackReleaseFilter(std::int32_t channel_count)
    : TypedBaseFilter<DataType_>(channel_count, channel_count)
  {
    this->output_history_length = 1;
  }

  template<typename DataType_>
  AttackReleaseFilter<DataType_>::~AttackReleaseFilter() = default;

  template<typename DataType_>
  void AttackReleaseFilter<DataType_>::set_attack(double new_attack)
  {
    // A NaN factor would poison the envelope for good: refused like a negative one.
    if(!(new_attack >= 0))
    {
      throw std::out_of_range("Attack factor must be positive value");
    }
    if(new_attack > 1)
    {
      throw std::out_of_range("Attack factor must be less than 1");
    }
    attack = new_attack;
  }

  template<typename DataType_>
  void AttackReleaseFilter<DataType_>::set_release(double new_release)
  {
    if(!(new_release >= 0))
    {
      throw std::out_of_range("Release factor must be positive value");
    }
    if(new_release > 1)
    {
      throw std::out_of_range("Release factor must be less than 1");
    }
    release = new_release;
  }

  template<typename DataType_>
  inline void AttackReleaseFilter<DataType_>::compute_range(std::int64_t begin, std::int64_t end)
  {
    const DataType attack_weight = static_cast<DataType>(attack);
    const DataType release_weight = static_cast<DataType>(release);
    // 1 - g is the same value whether formed per sample or once per block.
    const DataType attack_complement = static_cast<DataType>(1 - attack);
    const DataType release_complement = static_cast<DataType>(1 - release);
    for(std::int32_t c = 0; c < this->input_port_count; ++c)
    {
      const DataType* __restrict input = this->input_arrays[static_cast<std::size_t>(c)];
      DataType* __restrict output = this->output_arrays[static_cast<std::size_t>(c)];
      DataType previous = output[begin - 1];
      for(std::int64_t k = begin; k < end; ++k)
      {
        const DataType x = input[k];
        // A NaN comparison is false and selects the attack factor. Two whole branches
        // rather than a selected factor: fed by a power estimate the direction changes
        // seldom, so the branch is predicted and the comparison stays off the
        // recursion's dependency chain (a bit-mask select measured slower).
        if(previous > x)
        {
          previous = release_complement * x + release_weight * previous;
        }
        else
        {
          previous = attack_complement * x + attack_weight * previous;
        }
        output[k] = previous;
      }
    }
  }

  template<typename DataType_>
  void AttackReleaseFilter<DataType_>::compute_block(std::int64_t size)
  {
    compute_range(0, size);
  }

  template<typename DataType_>
  void AttackReleaseFilter<DataType_>::compute_piece(std::int64_t begin, std::int64_t end)
  {
    compute_range(begin, end);
  }

  template class AttackReleaseFilter<double>;
}
