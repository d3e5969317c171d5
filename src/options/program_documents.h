// The program's documents, read from its home location: the full
// documentation named after the product, the category definitions and the
// special instructions.
#pragma once

#include <string>
#include <string_view>

#include "options/product_name.h"

namespace horvil {

inline constexpr std::string_view kCategoryDocumentName = "Y2Kat.Doc";
inline constexpr std::string_view kSpecialDocumentName = "Special.Doc";

// "Horvil.Doc".
inline std::string FullDocumentName() {
    return ProductFileName(".Doc");
}

}  // namespace horvil
