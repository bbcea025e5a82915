/*
 * Defines the global state chain, which starts out null.
 */
#include "search/setUpStates.hpp"

namespace Search {

std::unique_ptr<StateStack> SetUpStates;

}  // namespace Search
