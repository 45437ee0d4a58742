#include "services/currency_service.h"

bool balance_allows(std::int32_t balance, std::int32_t amount) {
    // In 64 bits the sum cannot overflow, whatever the two values.
    const std::int64_t next = std::int64_t(balance) + amount;
    return amount < 0 ? next >= 0 : next <= INT32_MAX;
}

bool add_to_balance(std::int32_t& balance, std::int32_t amount) {
    if (!balance_allows(balance, amount)) return false;
    balance += amount;
    return true;
}
