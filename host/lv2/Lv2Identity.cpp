/*
 * Reduces a display name to lowercase ASCII letters, digits and single hyphens.
 */
#include "host/lv2/Lv2Identity.h"

namespace lv2 {

std::string UriSlug(const std::string& name) {
  std::string slug;
  for (const char c : name) {
    if (c >= 'A' && c <= 'Z') {
      slug += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug += c;
    } else if (!slug.empty() && slug.back() != '-') {
      // A run of other bytes adds one hyphen: "A - B" gives "a-b".
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

}  // namespace lv2
