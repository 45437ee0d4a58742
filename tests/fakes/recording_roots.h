/*
 * Lookups hand back raw pointers that the test sets and keeps alive, and each activation is stored
 * as one list per call without touching any object.
 */
#pragma once
// The root service for tests: answers with the objects it is given and
// records every activation.

#include <map>
#include <vector>

#include "services/root_service.h"

class recording_roots final : public root_service {
public:
    platform::object* GetRoot(RootType type) override {
        // Uses find, as indexing would insert an empty entry for an unset type.
        const auto it = roots.find(type);
        return it == roots.end() ? nullptr : it->second;
    }
    void ActivateRoot(std::span<const RootType> list) override {
        // Copied, because a span does not own its elements.
        activations.emplace_back(list.begin(), list.end());
    }
    platform::object* GetCurShip() override { return ship; }
    platform::object* GetPlayer() override { return player; }
    platform::object* GetCameraRig() override { return rig; }

    std::map<RootType, platform::object*> roots;
    platform::object* ship = nullptr;
    platform::object* player = nullptr;
    platform::object* rig = nullptr;
    std::vector<std::vector<RootType>> activations;
};
