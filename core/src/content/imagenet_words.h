// The words a file name uses for the built-in classifier's ImageNet-22k classes
// (content/imagenet_words.cpp, written by scripts/imagenet_words.py from WordNet). The words form a
// tree: each has the next more general word above it ("dog" above "terrier"), so that a photo can
// be named by the most specific word the classifier is sure of.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vorl::content {

inline constexpr size_t imagenet_classes = 21841;
inline constexpr uint16_t no_word = 0xFFFF;

// Fixed-width text rather than pointers: a table of pointers is thousands of relocations and pages
// written at every start of every run, images or not.
struct ImagenetWord {
  char text[24];    // the word and its NUL
  uint16_t parent;  // the word above it, or no_word
};
extern const ImagenetWord imagenet_words[];
extern const size_t imagenet_word_count;

// Per class in the classifier's output order, its word, or no_word: people (named by the face and
// object detectors; the classes' own names include insults) and things too general or too odd to
// name a file by.
extern const uint16_t imagenet_class_words[imagenet_classes];

}  // namespace vorl::content
