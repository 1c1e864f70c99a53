// The word a file name would use for each ImageNet-1k class (content/imagenet_words.cpp).
#pragma once
#include <cstddef>

namespace vorl::content {

inline constexpr size_t imagenet_classes = 1000;
// Fixed-width text rather than pointers: a table of pointers is a thousand relocations and four
// pages written at every start of every run, images or not.
inline constexpr size_t imagenet_word_room = 21;  // the longest word and its NUL
extern const char imagenet_words[imagenet_classes][imagenet_word_room];

}  // namespace vorl::content
