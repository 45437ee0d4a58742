#pragma once
// The live save and writing it: the controller owns the GameSave of the
// running game (a new one at each new game or load) and the save file.

struct GameSave;

class save_service {
public:
    virtual ~save_service() = default;
    // The running game's save; null before a game is started or loaded.
    virtual GameSave* GetGameSave() = 0;
    // Writes the save file now; a request inside the cool-down is dropped.
    virtual void SaveGameData() = 0;
};
