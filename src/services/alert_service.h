#pragma once
// Alerts and notices: how a subsystem tells the player that something was
// refused or gained. The controller shows them through the notification
// banners; tests record them.

#include <string>

#include "save/item_ref.h"
#include "save/notification_enums.h"

// The item banner: what was gained and how many (a plain decimal number).
struct item_natif {
    item_ref item;
    std::string name;
    std::string count;
};

// The blueprint notice: the product's name and icon.
struct blueprint_natif {
    item_ref target;
    std::string name;
};

class alert_service {
public:
    virtual ~alert_service() = default;
    virtual void SetAlert(AlertType alert) = 0;
    virtual void SetAddItemNatif(const item_natif& natif) = 0;
    virtual void SetAddBlueprintNatif(const blueprint_natif& natif) = 0;
};
