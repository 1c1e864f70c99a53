// The word a file name would use for each ImageNet-1k class (content/imagenet_words.cpp).
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace vorl::content {

inline constexpr size_t imagenet_classes = 1000;
extern const std::array<std::string_view, imagenet_classes> imagenet_words;

}  // namespace vorl::content
