#pragma once
// The save service for tests: hands out a save it is given and counts the
// requests to write it.

#include "save/save_records.h"
#include "services/save_service.h"

class recording_saves final : public save_service {
public:
    explicit recording_saves(GameSave* save = nullptr) : save(save) {}

    GameSave* GetGameSave() override { return save; }
    void SaveGameData() override { ++writes; }

    GameSave* save;
    int writes = 0;
};
