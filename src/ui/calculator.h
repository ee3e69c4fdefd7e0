// The pop-up calculator: an arithmetic expression typed in a small box is
// worked out and its result shown, until Esc.
#pragma once

#include <string>
#include <string_view>

namespace serwis::ui {

// Works out an expression of numbers (with a decimal point or comma),
// + - * /, unary minus and parentheses. False when it is not well formed
// or divides by zero.
bool Calculate(std::string_view expression, double* result);

// The result as the calculator shows it: up to 6 decimals, trailing zeros
// removed.
std::string CalculatorText(double value);

// The pop-up: a box in the middle of the screen, restored when it closes.
void RunCalculator();

}  // namespace serwis::ui
