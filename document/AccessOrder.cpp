/*
 * Maps access orders to their result-file words and back; any value other than Random is named
 * sequential, and parsing is case-sensitive.
 */
#include "document/AccessOrder.h"

const char* AccessOrderName(AccessOrder order)
{
    return order == AccessOrder::Random ? "random" : "sequential";
}

bool ParseAccessOrder(const std::string& strText, AccessOrder& order)
{
    if (strText == "sequential") {
        order = AccessOrder::Sequential;
        return true;
    }
    if (strText == "random") {
        order = AccessOrder::Random;
        return true;
    }
    return false;
}
