/*
 * Answers the suit module and raw material queries through whatever inventory GetInventoryObj
 * returns at that moment. It is asked again on each call and may be null, which gives a null tech,
 * a bonus of 0 or a refused gain.
 */
#include "player/player_host.h"

#include "items/inventory.h"

PlayerTech* player_host::GetPlayerTech(PlayerTechType type) {
    inventory* inv = GetInventoryObj();
    return inv ? inv->GetPlayerTech(type) : nullptr;
}

const PlayerTechData* player_host::GetPlayerTechData(PlayerTechType type) {
    inventory* inv = GetInventoryObj();
    return inv ? inv->catalogue().GetPlayerTechData(type) : nullptr;
}

float player_host::GetAdditionalTechCount(PlayerTechType type) {
    inventory* inv = GetInventoryObj();
    return inv ? inv->GetAdditionalTechCount(type) : 0.0f;
}

float player_host::GetAdditionalAtmospereProtection(AtmosphereType atmosphere) {
    inventory* inv = GetInventoryObj();
    return inv ? inv->GetAdditionalAtmosphereProtetion(atmosphere) : 0.0f;
}

// Virtual, yet recording_player_host calls this version by name when it has an inventory.
bool player_host::AddRawMaterialToInventory(RawMaterialType type, std::int32_t count) {
    inventory* inv = GetInventoryObj();
    return inv && inv->AddRawMaterialToInventory(type, count);
}
