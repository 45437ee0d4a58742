/*
 * Each override only appends to the public vector of its kind, so a test can check the order
 * within one kind but not between kinds.
 */
#pragma once
// The alert service for tests: records every alert and notice.

#include <vector>

#include "services/alert_service.h"

class recording_alerts final : public alert_service {
public:
    void SetAlert(AlertType alert) override { alerts.push_back(alert); }
    void SetAddItemNatif(const item_natif& natif) override { item_natifs.push_back(natif); }
    void SetAddBlueprintNatif(const blueprint_natif& natif) override { blueprint_natifs.push_back(natif); }

    std::vector<AlertType> alerts;
    std::vector<item_natif> item_natifs;
    std::vector<blueprint_natif> blueprint_natifs;
};
