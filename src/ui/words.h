// Money amounts spelled in Polish words for printed documents.
//
// The words carry their Polish letters as printer overstrikes: the base
// letter, a backspace (byte 08) and an accent mark ("'" for the acute of
// c, s, o; "," for the ogonek of a, e). A dot-matrix printer without a
// Polish character set then prints the diacritics by striking twice.
#pragma once

#include <string>
#include <string_view>

namespace serwis::ui {

// The amount in words: whole units in words (each word followed by one
// blank), then, when the hundredths are not zero, a blank and the number of
// hundredths + "/100". A negative amount is spelled as its absolute value
// with "KWOTA DO ZWROTU " in front. Amounts of a billion and more are written
// in digits. No currency word is added. With `plain_letters` the overstrikes
// are removed (USUN_CHR8), leaving the base letters.
std::string SLOWNIE(double amount, bool plain_letters);

// The same, with plain letters when the marker file "BORLIK.EDI" is present
// in the working folder.
std::string SLOWNIE(double amount);

// Removes every backspace together with the character that follows it.
std::string USUN_CHR8(std::string_view text);

}  // namespace serwis::ui
