// What the production screens share: the characters that search.
#pragma once

namespace serwis::production {

// Letters, digits and / - + * ! # % . ' , : ; start or extend an
// incremental search in the product browse and the stock-item picker, and
// jump to a line in the norm browse.
inline constexpr const char* kSearchCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/-+*!#%.',:;";

}  // namespace serwis::production
