#pragma once
// The two currencies, money and data points, and the one rule every balance
// follows: a spend the balance cannot cover, or a gain past the counter's
// range, is refused and changes nothing. A counter never wraps.

#include <cstdint>

// Whether `amount` (negative to spend) may be added to `balance`.
bool balance_allows(std::int32_t balance, std::int32_t amount);
// Adds `amount` when balance_allows; returns whether it did.
bool add_to_balance(std::int32_t& balance, std::int32_t amount);

class currency_service {
public:
    virtual ~currency_service() = default;
    // Add `amount` (negative to spend) by the rule above; false when refused.
    virtual bool AddMoney(std::int32_t amount) = 0;
    virtual bool AddDatas(std::int32_t amount) = 0;
};
