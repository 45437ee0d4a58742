#pragma once
// What the player on foot needs from the game controller: the live save,
// the inventory, the HUD's indicators and damage screen, voices, gains and
// the base editor's shoot button. The controller implements it (main_gui);
// `player_session` implements it for a game without one, and tests use
// `recording_player_host`.
//
// Queries about suit modules are answered from the inventory model; with no
// inventory every module reads as absent.

#include <cstdint>
#include <string>
#include <vector>

#include "save/planet_enums.h"
#include "save/save_records.h"
#include "save/sound_enums.h"

class inventory;
struct PlayerTechData;
class ScanedObject;

class player_host {
public:
    virtual ~player_host() = default;

    virtual GameSave& GetGameSave() = 0;
    virtual inventory* GetInventoryObj() = 0;

    // Suit modules (installed player techs) and their bonuses, in percent.
    PlayerTech* GetPlayerTech(PlayerTechType type);
    const PlayerTechData* GetPlayerTechData(PlayerTechType type);
    float GetAdditionalTechCount(PlayerTechType type);
    float GetAdditionalAtmospereProtection(AtmosphereType atmosphere);
    PlayerTech* GetAtmosphereProtectionTech() { return GetPlayerTech(PlayerTechType::atmosphere_protection); }

    // Gains from the world; false (and the inventory's alert) when nothing
    // could take them, so the caller keeps the object.
    virtual bool AddRawMaterialToInventory(RawMaterialType type, std::int32_t count);
    virtual bool AddDatas(std::int32_t count) = 0;

    // HUD: the run and oxygen indicators, the damage screen, death.
    virtual void CharacterRun(bool running, float energy) = 0;
    virtual void SetPlayerOxygen(bool in_water, float oxygen) = 0;
    virtual void PlayerGetHit() = 0;
    virtual void PlayerLowHealth(bool low) = 0;
    virtual void PlayerDead() = 0;
    virtual void PlayVoice(VoiceType voice) = 0;
    virtual void PlayAtmosphereVoice(AtmosphereType atmosphere) = 0;

    // The shoot button while the character builds (base editor).
    virtual void ShootButtonPress(bool down) = 0;
    // The surroundings scan met a scannable object.
    virtual void FindScanObject(ScanedObject& found) = 0;
};

// Records every call; suit queries go to an inventory when one is given.
class recording_player_host : public player_host {
public:
    recording_player_host(GameSave& save, inventory* inv = nullptr) : m_save(save), m_inv(inv) {}

    GameSave& GetGameSave() override { return m_save; }
    inventory* GetInventoryObj() override { return m_inv; }
    bool AddRawMaterialToInventory(RawMaterialType type, std::int32_t count) override {
        gains.push_back({type, count});
        return m_inv ? player_host::AddRawMaterialToInventory(type, count) : accept_gains;
    }
    bool AddDatas(std::int32_t count) override {
        datas += count;
        return true;
    }
    void CharacterRun(bool running, float energy) override { run_calls.push_back({running, energy}); }
    void SetPlayerOxygen(bool in_water, float oxygen) override { oxygen_calls.push_back({in_water, oxygen}); }
    void PlayerGetHit() override { ++hits; }
    void PlayerLowHealth(bool low) override { low_health = low; }
    void PlayerDead() override { ++deaths; }
    void PlayVoice(VoiceType voice) override { voices.push_back(voice); }
    void PlayAtmosphereVoice(AtmosphereType atmosphere) override { atmosphere_voices.push_back(atmosphere); }
    void ShootButtonPress(bool down) override { build_shots.push_back(down); }
    void FindScanObject(ScanedObject& found) override { scanned.push_back(&found); }

    struct gain {
        RawMaterialType type;
        std::int32_t count;
    };
    struct indicator_call {
        bool on;
        float value;
    };
    std::vector<gain> gains;
    bool accept_gains = true;
    std::int32_t datas = 0;
    std::vector<indicator_call> run_calls, oxygen_calls;
    int hits = 0, deaths = 0;
    bool low_health = false;
    std::vector<VoiceType> voices;
    std::vector<AtmosphereType> atmosphere_voices;
    std::vector<bool> build_shots;
    std::vector<ScanedObject*> scanned;

private:
    GameSave& m_save;
    inventory* m_inv;
};
