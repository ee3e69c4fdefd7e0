// The routines of the production screens (the product and norm browses and
// the stock-item picker), registered for the call by name.
#pragma once

namespace serwis::production {

void RegisterScreenRoutines();

}  // namespace serwis::production
