// The cost roll-up of products from their norms and the stock prices, and
// the operations that add products from the stock.
#pragma once

#include <string>

namespace serwis::production {

// Rolls up the product under the cursor of area 42: its norm lines take
// the materials' cost and price (missing materials are created), the
// product and its own stock record take the cost per unit, and a price
// below the cost is raised to it. True when every change was written.
bool AKT_WYR();
// Every product in record order, with a progress indicator.
bool AKT_WYR_TOTAL();
// The cost of one batch summed over the lines of the current work area
// (shown at row 14); the value is shown when the table has UPUST0.
double NOR_WAR0();
// Products added for the stock items of a warehouse (asked when empty).
bool AKT_WYR_AS(const std::string& warehouse = "");
// The warehouse-1 update with its report in the viewer.
bool AKT_WYR_23456789();

// Cost and value of one batch over the norm lines of an area from its
// current record while `same` holds (the caller positions the area).
struct BatchCost {
  double cost = 0, value = 0;
};

}  // namespace serwis::production
