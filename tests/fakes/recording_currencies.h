#pragma once
// The currency service for tests: keeps the balances in a save by the one
// currency rule and records every request, refused ones too.

#include <vector>

#include "save/save_records.h"
#include "services/currency_service.h"

class recording_currencies final : public currency_service {
public:
    explicit recording_currencies(GameSave& save) : m_save(save) {}

    bool AddMoney(std::int32_t amount) override {
        money_calls.push_back(amount);
        return add_to_balance(m_save.money, amount);
    }
    bool AddDatas(std::int32_t amount) override {
        datas_calls.push_back(amount);
        return add_to_balance(m_save.datas, amount);
    }

    std::vector<std::int32_t> money_calls, datas_calls;

private:
    GameSave& m_save;
};
