// The one currency rule: spends never go below zero, gains never wrap.
#include <gtest/gtest.h>

#include <limits>

#include "services/currency_service.h"

namespace {

constexpr std::int32_t k_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t k_min = std::numeric_limits<std::int32_t>::min();

TEST(CurrencyRule, RefusesWhatTheBalanceCannotTakeAndChangesNothing) {
    struct row {
        std::int32_t balance, amount;
        bool allowed;
        std::int32_t after;
    };
    const row rows[] = {
        {10, -10, true, 0},       // the whole balance may be spent
        {10, -11, false, 10},     // not a coin more
        {0, k_min, false, 0},     // the negated minimum does not overflow the check
        {k_max, 0, true, k_max},  // nothing added is always allowed
        {k_max - 1, 1, true, k_max},
        {k_max, 1, false, k_max},  // a gain past the range is refused, not wrapped
        {1, k_max, false, 1},
        {-5, 3, true, -2},    // a damaged negative balance may still gain
        {-5, -1, false, -5},  // but never spend
    };
    for (const row& r : rows) {
        EXPECT_EQ(balance_allows(r.balance, r.amount), r.allowed) << r.balance << " " << r.amount;
        std::int32_t b = r.balance;
        EXPECT_EQ(add_to_balance(b, r.amount), r.allowed) << r.balance << " " << r.amount;
        EXPECT_EQ(b, r.after) << r.balance << " " << r.amount;
    }
}

}  // namespace
