/*
 * Blends each of two channels with a share of the other, or copies both through when the link is
 * zero. The whole-block and the piece entry points end in one range routine, so a block cut into
 * pieces gives the same samples. The link is the only state kept between calls, and each range
 * reads it afresh.
 */
#include "filters/dynamic/StereoLinkFilter.h"

#include <cstring>
#include <stdexcept>

namespace Quor
{
  template<typename DataType_>
  StereoLinkFilter<DataType_>::StereoLinkFilter()
    : TypedBaseFilter<DataType_>(2, 2)
  {
  }

  template<typename DataType_>
  StereoLinkFilter<DataType_>::~StereoLinkFilter() = default;

  template<typename DataType_>
  void StereoLinkFilter<DataType_>::set_link(double new_link)
  {
    // Written so that a NaN is refused too.
    if(!(new_link >= 0 && new_link <= 1))
    {
      throw std::out_of_range("Link must be between 0 and 1");
    }
    link = new_link;
  }

  // `begin` and `end` count samples from the start of the block, `end` excluded, and `end` must
  // not lie below `begin`, since the difference becomes an unsigned count.
  template<typename DataType_>
  inline void StereoLinkFilter<DataType_>::compute_range(std::int64_t begin, std::int64_t end)
  {
    const DataType* __restrict first = this->input_arrays[0] + begin;
    const DataType* __restrict second = this->input_arrays[1] + begin;
    DataType* __restrict first_out = this->output_arrays[0] + begin;
    DataType* __restrict second_out = this->output_arrays[1] + begin;
    const auto count = static_cast<std::size_t>(end - begin);
    if(link == 0)
    {
      std::memcpy(first_out, first, count * sizeof(DataType));
      std::memcpy(second_out, second, count * sizeof(DataType));
      return;
    }
    // The weights add up to 1, so equal inputs keep their level. Link 0.5 gives 0.25 and 0.75:
    // inputs 4 and 0 become 3 and 1.
    const auto cross = static_cast<DataType>(link / 2);
    const auto own = static_cast<DataType>(1 - link / 2);
    for(std::size_t k = 0; k < count; ++k)
    {
      first_out[k] = own * first[k] + cross * second[k];
      second_out[k] = own * second[k] + cross * first[k];
    }
  }

  template<typename DataType_>
  void StereoLinkFilter<DataType_>::compute_block(std::int64_t size)
  {
    compute_range(0, size);
  }

  template<typename DataType_>
  void StereoLinkFilter<DataType_>::compute_piece(std::int64_t begin, std::int64_t end)
  {
    compute_range(begin, end);
  }

  template class StereoLinkFilter<double>;
}
