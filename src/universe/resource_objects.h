#pragma once
// Resource objects: things on the ground that the player gathers with the
// interact button (raw material heaps, data caches, gas flowers). A gain
// that nothing can take leaves the object where it is.

#include <string>

#include "save/interaction.h"
#include "save/planet_enums.h"
#include "save/save_enums.h"
#include "services/currency_service.h"
#include "universe/scan_objects.h"

class recourse_object final : public ScanedObject, public Iinteractable {
public:
    bool effect = true;  // a burst where it was gathered
    ResourseObjectType obj_type = ResourseObjectType::raw;
    RawMaterialType raw_type = RawMaterialType::iron;
    std::int32_t count = 1;
    int gathered = 0;
    currency_service* money = nullptr;  // takes a data cache; not owned

    void Interact() override;
};

// Raw materials and gas go to `gains`, data points to `money`.
recourse_object& make_resource_object(platform::object& parent, ResourseObjectType kind, RawMaterialType raw,
                                      std::int32_t count, inventory* gains, currency_service* money,
                                      const item_catalogue* catalogue,
                                      const platform::shader_registry* shaders);
