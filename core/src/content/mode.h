// What a content description is made of: recognised or page text, or image labels.
#pragma once

namespace vorl {

enum class ContentMode { Text, Labels };

}  // namespace vorl
